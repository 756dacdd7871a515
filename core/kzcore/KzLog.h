#pragma once
// The log sinks of the device core. Every diagnostic text of the core is handed to Log;
// by default the texts are discarded (no output, no file, no buffer). A test or a tool may
// install its own sink for a while with KzScopedLogSink. Passwords and keys are never logged.

#include <functional>
#include <string>

void Log(const std::string& text);
void Log(const std::string& step, int result);

using KzLogSink = std::function<void(const std::string& text)>;

// Replaces the sink for the lifetime of the guard and puts the previous one back.
// The sink is process-wide; install it before starting threads that log.
class KzScopedLogSink {
public:
    explicit KzScopedLogSink(KzLogSink sink);
    ~KzScopedLogSink();
    KzScopedLogSink(const KzScopedLogSink&) = delete;
    KzScopedLogSink& operator=(const KzScopedLogSink&) = delete;

private:
    KzLogSink m_previous;
};
