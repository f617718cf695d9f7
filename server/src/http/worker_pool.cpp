/*
 * Runs the HTTP library's connection jobs on threads created on demand. enqueue adds a thread
 * whenever queued jobs outnumber idle workers, and workers count themselves idle while they wait.
 * shutdown lets the workers drain the queue before it joins them.
 */
#include "http/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace nimbrel::server {

// A limit of 0 is raised to 1.
WorkerPool::WorkerPool(std::size_t maxWorkers) : m_maxWorkers(std::max<std::size_t>(1, maxWorkers)) {
}

WorkerPool::~WorkerPool() {
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> job) {
    std::unique_lock lock(m_mutex);
    if (m_stopping) {
        // Nothing would run it; it only closes its connection now.
        lock.unlock();
        job();
        return;
    }
    m_jobs.push_back(std::move(job));
    // Example: one idle worker and two queued jobs start a new thread. The new thread finds its
    // job through the wait predicate without needing a notify.
    if (m_jobs.size() > m_idle && m_threads.size() < m_maxWorkers) {
        try {
            m_threads.emplace_back([this] { work(); });
            return;
        } catch (const std::system_error&) {
            // Out of threads: the job waits for a busy worker, or runs here when there is none.
            if (m_threads.empty()) {
                std::function<void()> waiting = std::move(m_jobs.back());
                m_jobs.pop_back();
                lock.unlock();
                waiting();
                return;
            }
        }
    }
    m_wake.notify_one();
}

void WorkerPool::shutdown() {
    std::vector<std::thread> threads;
    {
        const std::scoped_lock lock(m_mutex);
        m_stopping = true;
        // Threads are taken out under the lock, so a later enqueue sees m_stopping and runs its
        // job inline instead of queueing it for a thread that was already joined.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void WorkerPool::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // This idle count, raised before waiting, is what enqueue compares against the queue
        // length.
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        --m_idle;
        // A stopping worker that still finds queued jobs keeps running them; it returns only once
        // the queue is empty.
        if (m_jobs.empty()) {
            return;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace nimbrel::server
