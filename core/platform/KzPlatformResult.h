#pragma once
// The outcome of a platform call that also yields a value. error is 0 on success, else the
// core's number for the operating-system error (see KzPlatformError.h: 10000 and up, never a
// raw errno). Platform calls never throw; a call that yields no value returns the error alone.

namespace kzplatform {

template <typename T>
struct Result {
    T value{};      // meaningful on success; some calls also fill it on failure (documented there)
    int error = 0;  // 0, or a mapped error number

    bool Ok() const { return error == 0; }
};

// A result that carries only an error number.
template <typename T>
Result<T> Failure(int error)
{
    Result<T> result;
    result.error = error;
    return result;
}

}  // namespace kzplatform
