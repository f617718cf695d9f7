# The Windows platform layer, relative to src/. Directly in this folder: plain Win32 without Qt,
# which tests/windows/ builds with mingw-w64 and runs under Wine; in qt/: the thin Qt adapters the
# client links on Windows.
set(platform_windows_sources
    platform/windows/core_platform_windows.cpp
    platform/windows/wininet_proxy.cpp
    platform/windows/wininet_proxy.h)
set(platform_windows_qt_sources
    platform/windows/qt/termination_signals.cpp
    platform/windows/qt/wininet_system_proxy.cpp)
