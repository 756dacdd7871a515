#pragma once
// The entry records of a display schedule (KzNormalProperty): power timer entries, brightness
// timer entries, volume timer entries and the automatic brightness steps. Each field is named
// after its attribute in the schedule's tree form. A default-constructed entry is the default
// entry of its list.

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

// Capacity of a time text of an entry: at most 255 characters and a terminating zero.
constexpr size_t KZ_TIMETEXT_SIZE = 256;

struct KZ_POWER {
    bool enable = false;
    wchar_t start[KZ_TIMETEXT_SIZE] = L"00:00:00";
    wchar_t end[KZ_TIMETEXT_SIZE] = L"00:00:00";
};

struct KZ_LIGHT {
    bool enable = false;
    int32_t bright = 1;  // brightness
    wchar_t timestr[KZ_TIMETEXT_SIZE] = L"00:00:00";
};

struct KZ_VOLUME {
    bool enable = false;
    int32_t volume = 50;
    wchar_t timestr[KZ_TIMETEXT_SIZE] = L"00:00:00";
};

struct KZ_AUTOLIGHT {
    uint32_t level = 0;  // brightness level
    uint32_t light = 0;  // ambient light reading from which the level applies
};

// Stores text (up to its first zero character) in a time-text field: at most 255 characters
// are kept, a longer text is cut there; the rest of the field is zero.
inline void KzSetTimeText(wchar_t (&field)[KZ_TIMETEXT_SIZE], const std::wstring& text)
{
    size_t count = 0;
    while (count < KZ_TIMETEXT_SIZE - 1 && count < text.size() && text[count] != L'\0') {
        field[count] = text[count];
        ++count;
    }
    for (size_t i = count; i < KZ_TIMETEXT_SIZE; ++i)
        field[i] = L'\0';
}

// The text of a time-text field, up to its terminating zero (never past the field).
inline std::wstring KzTimeText(const wchar_t (&field)[KZ_TIMETEXT_SIZE])
{
    size_t count = 0;
    while (count < KZ_TIMETEXT_SIZE && field[count] != L'\0')
        ++count;
    return std::wstring(field, count);
}
