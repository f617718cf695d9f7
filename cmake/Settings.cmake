# Deployment settings: compile-time defaults. Environment variables documented in the README
# override some of them at run time for development and tests.
set(NIMBREL_API_CANDIDATES
    "http://api.nimbrel-net.example:18199,http://api2.nimbrel-net.example:18199,http://gw.nimbrel-link.example:18199,http://gw2.nimbrel-link.example:18199,http://203.0.113.18:18199"
    CACHE STRING "The five candidate account-server base URLs, probed in this order")
set(NIMBREL_WEBSITE "https://www.nimbrel-net.example" CACHE STRING "Official website")
set(NIMBREL_CONTACT "https://chat.nimbrel-net.example/join/nimbrel-users" CACHE STRING "Contact (group invitation) link")
set(NIMBREL_CLIENT_HEADER "nimbrel-desktop-windows" CACHE STRING "Value of the client request header")
set(NIMBREL_ACCEPTED_MAIL_DOMAINS "@qq.com,@163.com,@gmail.com" CACHE STRING "Mail suffixes allowed to sign up")
set(NIMBREL_RECOVERY_PASSWORD "860273" CACHE STRING "Password an account gets after a reset")
set(NIMBREL_LINK_RESET_USER_ID "5c0e7a91-2d4b-4f6c-9e3a-b71d0c8f2e45" CACHE STRING
    "User id written into link/config.json on a reset")
