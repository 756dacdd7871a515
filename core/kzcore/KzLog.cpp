/*
 * Holds the process-wide sink and its mutex as function-local statics created on first use. Log
 * calls the sink under that mutex, and KzScopedLogSink swaps sinks in and back under the same
 * mutex.
 */
#include "KzLog.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

KzLogSink& Sink()
{
    static KzLogSink sink;  // empty: texts are discarded
    return sink;
}

}  // namespace

void Log(const std::string& text)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    // The sink runs while the lock is held, so texts from several threads reach it one at a time.
    if (Sink())
        Sink()(text);
}

void Log(const std::string& step, int result)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink())
        Sink()(step + ": " + std::to_string(result));
}

KzScopedLogSink::KzScopedLogSink(KzLogSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    m_previous = std::exchange(Sink(), std::move(sink));
}

KzScopedLogSink::~KzScopedLogSink()
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(m_previous);
}
