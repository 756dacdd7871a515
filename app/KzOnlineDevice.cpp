/*
 * Gives a search-result element value semantics over the four records it points to. The
 * constructors clear the three text arrays, which have no member initializers; a copy deep-copies
 * each non-null record through CopyRecord; a move hands the pointers over and nulls them in the
 * source; the destructor and both assignments free the held records through Release. The text
 * arrays are always copied whole, including any bytes after the terminating NUL.
 */
#include "KzOnlineDevice.h"

#include <algorithm>
#include <utility>

#include "KzAPProperty.h"
#include "KzNetProperty.h"
#include "KzServerProperty.h"
#include "KzWifiProperty.h"

namespace {

template <typename Record>
Record* CopyRecord(const Record* record)
{
    // A null source stays null, so a copy has exactly the records the original has.
    return record != nullptr ? new Record(*record) : nullptr;
}

template <std::size_t N>
void ClearText(wchar_t (&text)[N])
{
    std::fill(std::begin(text), std::end(text), L'\0');
}

template <std::size_t N>
void CopyText(wchar_t (&to)[N], const wchar_t (&from)[N])
{
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

}  // namespace

KZ_ONLINE_DEVICE::KZ_ONLINE_DEVICE()
{
    ClearText(pid);
    ClearText(barcode);
    ClearText(name);
}

KZ_ONLINE_DEVICE::~KZ_ONLINE_DEVICE() { Release(); }

// The record pointers are already null from their member initializers when CopyFrom fills them.
KZ_ONLINE_DEVICE::KZ_ONLINE_DEVICE(const KZ_ONLINE_DEVICE& other) { CopyFrom(other); }

KZ_ONLINE_DEVICE::KZ_ONLINE_DEVICE(KZ_ONLINE_DEVICE&& other) noexcept { StealFrom(other); }

KZ_ONLINE_DEVICE& KZ_ONLINE_DEVICE::operator=(const KZ_ONLINE_DEVICE& other)
{
    if (this != &other) {
        // The full copy is made before anything is released, so a record copy that throws leaves
        // this element unchanged.
        KZ_ONLINE_DEVICE copy(other);
        Release();
        StealFrom(copy);
    }
    return *this;
}

KZ_ONLINE_DEVICE& KZ_ONLINE_DEVICE::operator=(KZ_ONLINE_DEVICE&& other) noexcept
{
    // Without this guard a self-move would delete the records in Release and then steal the nulls
    // it just left.
    if (this != &other) {
        Release();
        StealFrom(other);
    }
    return *this;
}

// After this the element no longer deletes the record; a later Release, copy or move sees null.
KzAPProperty* KZ_ONLINE_DEVICE::TakeApProperty() { return std::exchange(apProperty, nullptr); }

void KZ_ONLINE_DEVICE::Release()
{
    delete std::exchange(netProperty, nullptr);
    delete std::exchange(wifiProperty, nullptr);
    delete std::exchange(apProperty, nullptr);
    delete std::exchange(serverProperty, nullptr);
}

void KZ_ONLINE_DEVICE::CopyFrom(const KZ_ONLINE_DEVICE& other)
{
    kind = other.kind;
    controllerType = other.controllerType;
    deviceParam1 = other.deviceParam1;
    deviceParam2 = other.deviceParam2;
    port = other.port;
    status = other.status;
    netProperty = CopyRecord(other.netProperty);
    wifiProperty = CopyRecord(other.wifiProperty);
    apProperty = CopyRecord(other.apProperty);
    serverProperty = CopyRecord(other.serverProperty);
    CopyText(pid, other.pid);
    CopyText(barcode, other.barcode);
    CopyText(name, other.name);
}

void KZ_ONLINE_DEVICE::StealFrom(KZ_ONLINE_DEVICE& other) noexcept
{
    kind = other.kind;
    controllerType = other.controllerType;
    deviceParam1 = other.deviceParam1;
    deviceParam2 = other.deviceParam2;
    port = other.port;
    status = other.status;
    // Nulling the source's pointers keeps the moved-from element's destructor from deleting
    // records this element now owns.
    netProperty = std::exchange(other.netProperty, nullptr);
    wifiProperty = std::exchange(other.wifiProperty, nullptr);
    apProperty = std::exchange(other.apProperty, nullptr);
    serverProperty = std::exchange(other.serverProperty, nullptr);
    CopyText(pid, other.pid);
    CopyText(barcode, other.barcode);
    CopyText(name, other.name);
}
