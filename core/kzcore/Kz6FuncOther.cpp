// The remaining controller and file commands of the facade: the protocol-3 controller record
// read, (161,0), and the small controller records (162,73) to (162,79) and (161,84)/(161,85),
// built or unpacked here (positions are byte offsets of the record; unlisted bytes are 0 when
// sent and not read when received):
//   (162,73) write 3 bytes:  2 the value
//   (162,74) write 27 bytes: 12-21 ten values, 26 the eleventh     (162,75) reads the same
//   (162,76) write 20 bytes: 12 flag, 13-15 three values, 16-17 and 18-19 two u16
//                                                                  (162,77) reads the same
//   (162,78) write 4 bytes:  2 first, 3 second
//   (162,79) read: bytes 2-11 and 17, each a flag (1 when not 0)
// A read needs the reply to hold every byte it takes (else 5101) and writes its out-values
// only on success.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncSupport.h"
#include "KzByteReader.h"
#include "KzResult.h"

#include <array>
#include <cstdint>

using Kz6FuncSupport::RunPrepared;

namespace {

// This is the capacity offered to each read. The command sets length to the bytes it actually
// received, and the size checks below test that count, not the buffer.
constexpr size_t ReadBufferBytes = 1024;
using ReadBuffer = std::array<uint8_t, ReadBufferBytes>;

// These are the record lengths the writes send and the reads require. The (162,75) read is checked
// against Record74Bytes and the (162,77) read against Record76Bytes, because each pair shares one
// layout.
constexpr size_t Record73Bytes = 3;
constexpr size_t Record74Bytes = 27;
constexpr size_t Record76Bytes = 20;
constexpr size_t Record78Bytes = 4;
// Eighteen bytes, so that offset 17, the last flag, lies inside a reply that passes the check.
constexpr size_t Record79Bytes = 18;
constexpr size_t FirstValueOffset = 12;  // (162,74)/(162,75)
constexpr size_t LastValueOffset = 26;
constexpr size_t FirstFlagOffset = 2;    // (162,79)
constexpr size_t LastFlagOffset = 17;

// Writes only through a non-null pointer, so a caller can pass nullptr for any value it does not
// need.
template <typename T>
void Put(T* out, T value)
{
    if (out != nullptr)
        *out = value;
}

}  // namespace

// Skips PrepareCommand, so no controller query or password keying comes first. It also uses
// timeout rather than commandTimeout.
int Kz6Func::QueryControllerInfo(KZ6_SEARCHDEVICE* controller)
{
    Kz6Command command(peer, timeout);
    return command.QueryControllerInfo(controller);
}

int Kz6Func::FileCommand0()
{
    return RunPrepared(*this, [&](Kz6Command& command) { return command.FileCommand0(); });
}

int Kz6Func::ControllerWrite74(uint8_t value12, uint8_t value13, uint8_t value14,
                               uint8_t value15, uint8_t value16, uint8_t value17,
                               uint8_t value18, uint8_t value19, uint8_t value20,
                               uint8_t value21, uint8_t value26)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        std::array<uint8_t, Record74Bytes> record{};
        const std::array<uint8_t, 10> values{
            {value12, value13, value14, value15, value16, value17, value18, value19, value20,
             value21}};
        // The ten values fill offsets 12 to 21, and offsets 0-11 and 22-25 stay 0 from the
        // value-initialised record.
        std::copy(values.begin(), values.end(), record.begin() + FirstValueOffset);
        record[LastValueOffset] = value26;
        // record.size() is 27, which fits in uint16_t.
        return command.ControllerWrite74(record.data(), static_cast<uint16_t>(record.size()));
    });
}

int Kz6Func::ControllerRead75(uint32_t* value12, uint32_t* value13, uint32_t* value14,
                              uint32_t* value15, uint32_t* value16, uint32_t* value17,
                              uint32_t* value18, uint32_t* value19, uint32_t* value20,
                              uint32_t* value21, uint32_t* value26)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        ReadBuffer reply{};
        uint16_t length = ReadBufferBytes;
        const int result = command.ControllerRead75(reply.data(), &length);
        if (result != KzResult::Ok)
            return result;
        // A reply shorter than 27 bytes is refused before any output is written, since offset 26
        // must exist in it.
        if (length < Record74Bytes)
            return KzResult::RecordTooShort;
        const std::array<uint32_t*, 10> outs{
            {value12, value13, value14, value15, value16, value17, value18, value19, value20,
             value21}};
        for (size_t i = 0; i < outs.size(); ++i)
            Put<uint32_t>(outs[i], reply[FirstValueOffset + i]);
        Put<uint32_t>(value26, reply[LastValueOffset]);
        return KzResult::Ok;
    });
}

int Kz6Func::ControllerWrite78(uint8_t first, uint8_t second)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        // Bytes 0 and 1 go out as 0.
        const std::array<uint8_t, Record78Bytes> record{{0, 0, first, second}};
        return command.ControllerWrite78(record.data(), static_cast<uint16_t>(record.size()));
    });
}

int Kz6Func::ControllerRead79(uint8_t* flag2, uint8_t* flag3, uint8_t* flag4, uint8_t* flag5,
                              uint8_t* flag6, uint8_t* flag7, uint8_t* flag8, uint8_t* flag9,
                              uint8_t* flag10, uint8_t* flag11, uint8_t* flag17)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        ReadBuffer reply{};
        uint16_t length = ReadBufferBytes;
        const int result = command.ControllerRead79(reply.data(), &length);
        if (result != KzResult::Ok)
            return result;
        if (length < Record79Bytes)
            return KzResult::RecordTooShort;
        // Turns any non-zero byte into 1; for example, a reply byte 0x40 at offset 5 gives *flag5
        // == 1.
        const auto flag = [&reply](size_t offset) {
            return static_cast<uint8_t>(reply[offset] != 0 ? 1 : 0);
        };
        const std::array<uint8_t*, 10> outs{
            {flag2, flag3, flag4, flag5, flag6, flag7, flag8, flag9, flag10, flag11}};
        for (size_t i = 0; i < outs.size(); ++i)
            Put<uint8_t>(outs[i], flag(FirstFlagOffset + i));
        Put<uint8_t>(flag17, flag(LastFlagOffset));
        return KzResult::Ok;
    });
}

int Kz6Func::ControllerWrite76(int enable, uint8_t value13, uint8_t value14, uint8_t value15,
                               uint16_t value16, uint16_t value18)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        std::array<uint8_t, Record76Bytes> record{};
        // Any non-zero enable is sent as 1.
        record[12] = enable != 0 ? 1 : 0;
        record[13] = value13;
        record[14] = value14;
        record[15] = value15;
        // Each u16 is sent low byte first. For example, value16 0x1234 puts 0x34 at offset 16 and
        // 0x12 at offset 17.
        record[16] = static_cast<uint8_t>(value16 & 0xFF);
        record[17] = static_cast<uint8_t>(value16 >> 8);
        record[18] = static_cast<uint8_t>(value18 & 0xFF);
        record[19] = static_cast<uint8_t>(value18 >> 8);
        return command.ControllerWrite76(record.data(), static_cast<uint16_t>(record.size()));
    });
}

int Kz6Func::ControllerRead77(uint8_t* enable, uint32_t* value13, uint32_t* value14,
                              uint32_t* value15, uint32_t* value16, uint32_t* value18)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        ReadBuffer reply{};
        uint16_t length = ReadBufferBytes;
        const int result = command.ControllerRead77(reply.data(), &length);
        if (result != KzResult::Ok)
            return result;
        const KzByteReader reader(reply.data(), length);
        uint16_t word16 = 0;
        uint16_t word18 = 0;
        // All three checks must pass before any output changes; if one fails, the method returns
        // 5101 with the outputs untouched.
        if (!reader.Holds(0, Record76Bytes) || !reader.ReadU16Le(16, word16) ||
            !reader.ReadU16Le(18, word18))
            return KzResult::RecordTooShort;
        // reply[12] is passed on unchanged, unlike the write, which sends only 0 or 1 there.
        Put<uint8_t>(enable, reply[12]);
        Put<uint32_t>(value13, reply[13]);
        Put<uint32_t>(value14, reply[14]);
        Put<uint32_t>(value15, reply[15]);
        Put<uint32_t>(value16, word16);
        Put<uint32_t>(value18, word18);
        return KzResult::Ok;
    });
}

int Kz6Func::ControllerWrite73(uint8_t value)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        // Bytes 0 and 1 go out as 0, and the value sits at offset 2.
        const std::array<uint8_t, Record73Bytes> record{{0, 0, value}};
        return command.ControllerWrite73(record.data(), static_cast<uint16_t>(record.size()));
    });
}

int Kz6Func::FileCommand84(uint8_t value)
{
    return RunPrepared(*this, [&](Kz6Command& command) { return command.FileCommand84(value); });
}

int Kz6Func::FileRead85(uint32_t* value)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        uint32_t read = 0;
        const int result = command.FileRead85(&read);
        // When the command fails, *value keeps its old content, and the command's own code is
        // returned in both cases.
        if (result == KzResult::Ok)
            Put(value, read);
        return result;
    });
}
