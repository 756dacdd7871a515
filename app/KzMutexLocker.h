#pragma once
// A scoped lock of a QMutex that ThreadSanitizer can follow. Qt's libraries are not built with
// ThreadSanitizer, so in such a build it cannot see two threads take turns on a QMutex and
// reports the data the mutex guards as raced. This locker locks and unlocks the mutex as
// QMutexLocker does and, in a ThreadSanitizer build only, tells it so: an acquire on the
// mutex's address after locking, a release before unlocking. Everything that guards the search
// list with the page's mutex locks it through this class.

#include <QMutex>

#if defined(__SANITIZE_THREAD__)
#define KZ_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KZ_TSAN_ANNOTATE 1
#endif
#endif

#if defined(KZ_TSAN_ANNOTATE)
#include <sanitizer/tsan_interface.h>
#endif

class KzMutexLocker {
public:
    explicit KzMutexLocker(QMutex* mutex) : m_mutex(mutex)
    {
        m_mutex->lock();
#if defined(KZ_TSAN_ANNOTATE)
        __tsan_acquire(m_mutex);
#endif
    }
    ~KzMutexLocker()
    {
#if defined(KZ_TSAN_ANNOTATE)
        __tsan_release(m_mutex);
#endif
        m_mutex->unlock();
    }
    KzMutexLocker(const KzMutexLocker&) = delete;
    KzMutexLocker& operator=(const KzMutexLocker&) = delete;

private:
    QMutex* m_mutex;
};
