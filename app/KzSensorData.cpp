// The two measurement reads of the sensor object: the live values of every sensor type
// (167,2) into a 64 KiB buffer, and the history file "SENS" into a 1 MiB buffer. The vectors
// are emptied after the exchange whatever its result and filled only on 0; the layouts are
// read by KzSensorDataLayout (a layout shorter than its own counts say gives 5101).

#include "KzSensor.h"

#include "KzSensorDataLayout.h"

#include <vector>

namespace {

constexpr uint32_t LiveReplyCapacity = 65536;
constexpr uint32_t HistoryCapacity = 1048576;

}  // namespace

int KzSensor::ReadSensorData(std::vector<uint16_t>& types, std::vector<int>& values, int* address)
{
    return RunOperation("KzSensor::ReadSensorData", [&](KzPeer&, Kz6Func& func) {
        std::vector<uint8_t> reply(LiveReplyCapacity, 0);
        uint16_t replyLength = 0;
        const int result = func.ReadSensorData(reply.data(), LiveReplyCapacity, &replyLength);
        types.clear();
        values.clear();
        if (result != KzResult::Ok)
            return result;
        return KzSensorDataLayout::ParseLive(reply.data(), replyLength, types, values, address);
    });
}

int KzSensor::ReadSensorHIData(std::vector<uint16_t>& types,
                               std::vector<std::vector<int>>& records, uint16_t* headerWord)
{
    return RunOperation("KzSensor::ReadSensorHIData", [&](KzPeer&, Kz6Func& func) {
        std::vector<uint8_t> file(HistoryCapacity, 0);
        uint32_t fileLength = 0;
        const int result = func.ReadSensorHIData(file.data(), HistoryCapacity, &fileLength);
        types.clear();
        records.clear();
        if (result != KzResult::Ok)
            return result;
        return KzSensorDataLayout::ParseHistory(
            file.data(), fileLength < HistoryCapacity ? fileLength : HistoryCapacity, types,
            records, headerWord);
    });
}
