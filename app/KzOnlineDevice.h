#pragma once
// One station found by the search. The element owns the four records it points to: they
// move with it, a copy gets copies of its own, and a dropped element deletes them. A consumer
// that takes a record over (the search page gives apProperty to the new sensor) calls the
// Take... function, which clears the pointer.

#include <cstddef>

class KzAPProperty;
class KzNetProperty;
class KzServerProperty;
class KzWifiProperty;

struct KZ_ONLINE_DEVICE {
    static constexpr std::size_t PidLength = 64;
    static constexpr std::size_t BarcodeLength = 64;
    static constexpr std::size_t NameLength = 128;

    KZ_ONLINE_DEVICE();
    ~KZ_ONLINE_DEVICE();
    KZ_ONLINE_DEVICE(const KZ_ONLINE_DEVICE& other);
    KZ_ONLINE_DEVICE(KZ_ONLINE_DEVICE&& other) noexcept;
    KZ_ONLINE_DEVICE& operator=(const KZ_ONLINE_DEVICE& other);
    KZ_ONLINE_DEVICE& operator=(KZ_ONLINE_DEVICE&& other) noexcept;

    // Hands the access-point record over to the caller, who then owns it.
    KzAPProperty* TakeApProperty();

    int kind = 0;             // 1: found by the search
    int controllerType = 0;
    int deviceParam1 = 0;
    int deviceParam2 = 0;
    int port = 0;             // TCP port the station reported
    int status = 0;
    KzNetProperty* netProperty = nullptr;
    KzWifiProperty* wifiProperty = nullptr;
    KzAPProperty* apProperty = nullptr;
    KzServerProperty* serverProperty = nullptr;
    wchar_t pid[PidLength];          // NUL-terminated within the array
    wchar_t barcode[BarcodeLength];
    wchar_t name[NameLength];

private:
    void Release();
    void CopyFrom(const KZ_ONLINE_DEVICE& other);
    void StealFrom(KZ_ONLINE_DEVICE& other) noexcept;
};
