// The simple controller commands through the facade (the shape of Kz6Func.h: prepare, one
// command, its result) and the screen capture: the capture request (162,45), then the capture
// file "E000" read whole with the file commands (161,4) and (161,5).
//
// Capture file "E000": a 28-byte head whose bytes 21-22 hold the picture width, the picture
// data, then 4 more bytes.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncSupport.h"
#include "KzByteReader.h"
#include "KzLog.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <array>
#include <exception>
#include <string>
#include <vector>

using Kz6FuncSupport::RunPrepared;

namespace {

// Capacity of the buffer that holds the capture file; it is also the capacity handed to
// ReadFileData, so that call is bounded by 1048576 bytes.
constexpr uint32_t CaptureFileBuffer = 1048576;  // 1 MiB
constexpr size_t CaptureWidthOffset = 21;
constexpr size_t CapturePictureOffset = 28;
// The 28-byte head plus the 4 trailing bytes: a 1000-byte capture file leaves 968 picture bytes.
constexpr size_t CaptureFrameBytes = 32;         // head and tail around the picture data
// The reported width is rounded up to a multiple of this step: a picture width of 100 gives (100 +
// 31) / 32 * 32 = 128, and 96 stays 96.
constexpr uint32_t CaptureWidthStep = 32;
constexpr Kz6Command::FileName CaptureFile{{'E', '0', '0', '0'}};

// The text up to its first zero byte (at most size bytes).
std::wstring TextOf(const uint8_t* bytes, size_t size)
{
    // Stops at the first zero byte or after size bytes, whichever comes first, so a reply with no
    // zero byte still gives exactly size bytes of text.
    size_t n = 0;
    while (n < size && bytes[n] != 0)
        ++n;
    return Utf82Unicode(std::string(reinterpret_cast<const char*>(bytes), n));
}

}  // namespace

// Each simple method here hands RunPrepared a lambda that issues one command on the prepared
// Kz6Command, and returns that command's result.
int Kz6Func::ControllerCommand1()
{
    return RunPrepared(*this, [](Kz6Command& c) { return c.ControllerCommand1(); });
}

int Kz6Func::ControllerCommand5(bool on)
{
    return RunPrepared(*this, [on](Kz6Command& c) { return c.ControllerCommand5(on); });
}

int Kz6Func::ControllerCommand7(uint8_t mode, const std::vector<uint8_t>& table)
{
    return RunPrepared(*this, [&](Kz6Command& c) { return c.ControllerCommand7(mode, table); });
}

int Kz6Func::ControllerCommand8()
{
    return RunPrepared(*this, [](Kz6Command& c) { return c.ControllerCommand8(); });
}

int Kz6Func::ControllerRead10(std::wstring& text)
{
    return RunPrepared(*this, [&](Kz6Command& c) {
        // One byte longer than the reply and zero-filled; TextOf is limited to the reply's own
        // length, so the spare byte is never read.
        std::array<uint8_t, Kz6Command::ControllerRead10Bytes + 1> buffer{};
        const int result = c.ControllerRead10(buffer.data());
        if (result == KzResult::Ok)
            text = TextOf(buffer.data(), Kz6Command::ControllerRead10Bytes);
        return result;
    });
}

int Kz6Func::ControllerRead11(std::wstring& text)
{
    return RunPrepared(*this, [&](Kz6Command& c) {
        // Exactly the reply's size. The text is limited to one byte less, so the last reply byte
        // never enters the text even when it is not zero.
        std::vector<uint8_t> buffer(Kz6Command::ControllerRead11Bytes, 0);
        const int result = c.ControllerRead11(buffer.data());
        if (result == KzResult::Ok)
            text = TextOf(buffer.data(), Kz6Command::ControllerRead11Bytes - 1);
        return result;
    });
}

int Kz6Func::ControllerCommand13(bool first, bool second)
{
    return RunPrepared(*this,
                       [=](Kz6Command& c) { return c.ControllerCommand13(first, second); });
}

int Kz6Func::ControllerCommand14(bool first, bool second, std::wstring name, uint8_t value,
                                 uint32_t number)
{
    // Converted before RunPrepared, so the UTF-8 bytes outlive the lambda that takes them by
    // reference; c_str() gives the command a zero-terminated string.
    const std::string bytes = Unicode2Utf8(name);
    return RunPrepared(*this, [&](Kz6Command& c) {
        return c.ControllerCommand14(first, second, bytes.c_str(), value, number);
    });
}

int Kz6Func::ControllerRead15(uint8_t* reply, uint16_t capacity)
{
    return RunPrepared(*this, [=](Kz6Command& c) {
        // The caller's capacity goes in through a local length; only the command's result code
        // reaches the caller.
        uint16_t length = capacity;
        return c.ControllerRead15(reply, &length);
    });
}

int Kz6Func::ControllerCommand18(uint16_t value)
{
    return RunPrepared(*this, [value](Kz6Command& c) { return c.ControllerCommand18(value); });
}

int Kz6Func::ControllerCommand20(const uint8_t* data)
{
    return RunPrepared(*this, [data](Kz6Command& c) { return c.ControllerCommand20(data); });
}

int Kz6Func::ControllerRead25(uint32_t* value)
{
    return RunPrepared(*this, [value](Kz6Command& c) { return c.ControllerRead25(value); });
}

int Kz6Func::ControllerCommand27(uint16_t value)
{
    return RunPrepared(*this, [value](Kz6Command& c) { return c.ControllerCommand27(value); });
}

int Kz6Func::ControllerCommand28(std::wstring text)
{
    // Same as the name in ControllerCommand14: the UTF-8 copy is made first and passed
    // zero-terminated.
    const std::string bytes = Unicode2Utf8(text);
    return RunPrepared(*this, [&](Kz6Command& c) { return c.ControllerCommand28(bytes.c_str()); });
}

int Kz6Func::ControllerCommand30(std::wstring text)
{
    const std::string bytes = Unicode2Utf8(text);
    return RunPrepared(*this, [&](Kz6Command& c) { return c.ControllerCommand30(bytes.c_str()); });
}

int Kz6Func::ControllerWrite33(const uint8_t* data, uint16_t length)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerWrite33(data, length); });
}

int Kz6Func::ControllerWrite35(const uint8_t* data, uint32_t length)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerWrite35(data, length); });
}

int Kz6Func::ControllerCommand36()
{
    return RunPrepared(*this, [](Kz6Command& c) { return c.ControllerCommand36(); });
}

// The lambda takes the pairs by reference; they are not copied before the command gets them.
int Kz6Func::ControllerCommand37(const std::vector<std::pair<uint8_t, uint8_t>>& pairs)
{
    return RunPrepared(*this, [&](Kz6Command& c) { return c.ControllerCommand37(pairs); });
}

int Kz6Func::ControllerRead38(std::vector<std::pair<uint8_t, uint8_t>>* pairs)
{
    return RunPrepared(*this, [pairs](Kz6Command& c) { return c.ControllerRead38(pairs); });
}

int Kz6Func::ControllerRead39(uint8_t* reply, uint16_t* replyLength)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerRead39(reply, replyLength); });
}

int Kz6Func::ControllerCommand41(bool on)
{
    return RunPrepared(*this, [on](Kz6Command& c) { return c.ControllerCommand41(on); });
}

int Kz6Func::ControllerRead42(uint8_t* reply, uint16_t* replyLength)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerRead42(reply, replyLength); });
}

// Issues the capture request, then reads the capture file "E000" whole, and gives back the rounded
// width and the picture bytes.
int Kz6Func::ScreenCapture(uint8_t mode, uint16_t area1, uint16_t area2, uint16_t area3,
                           uint16_t area4, uint32_t target, uint32_t* width,
                           std::vector<uint8_t>* picture)
{
    (void)target;  // carried for the callers; the capture goes to "E000" whatever it holds
    // Any std::exception thrown inside, from a command or from allocating the 1 MiB buffer, is
    // logged and turned into LocalFailure.
    try {
        return RunPrepared(*this, [&](Kz6Command& command) {
            // The capture is requested first; the file is read only when the request returns Ok.
            int result = command.RequestScreenCapture(mode, area1, area2, area3, area4);
            if (result != KzResult::Ok)
                return result;
            // A copy of the name goes to ReadFileInfo, which takes it by reference; ReadFileData
            // is given CaptureFile itself. Neither of the two info values is used afterwards.
            Kz6Command::FileName name = CaptureFile;
            uint32_t info1 = 0;
            uint32_t info2 = 0;
            result = command.ReadFileInfo(name, &info1, &info2);
            if (result != KzResult::Ok)
                return result;
            std::vector<uint8_t> file(CaptureFileBuffer, 0);
            uint32_t length = 0;
            // length receives the stored byte count; only the first length bytes of the
            // zero-filled buffer are used afterwards.
            result = command.ReadFileData(CaptureFile, file.data(), CaptureFileBuffer, &length);
            if (result != KzResult::Ok)
                return result;
            // With at least 32 bytes, length - CaptureFrameBytes below cannot wrap, and the width
            // bytes 21-22 lie inside the file.
            if (length < CaptureFrameBytes)
                return KzResult::RecordTooShort;
            uint16_t pictureWidth = 0;
            // The reader is bounded by length, and the width is read little-endian.
            KzByteReader(file.data(), length).ReadU16Le(CaptureWidthOffset, pictureWidth);
            // The width is rounded up to the next multiple of 32, with the same arithmetic as the
            // example at CaptureWidthStep.
            const uint32_t rounded =
                (pictureWidth + CaptureWidthStep - 1) / CaptureWidthStep * CaptureWidthStep;
            if (width != nullptr)
                *width = rounded;
            // Copies from byte 28 for length - 32 bytes, so the 4 trailing bytes are left out: a
            // length of 1000 gives bytes 28 to 995.
            if (picture != nullptr)
                picture->assign(file.begin() + CapturePictureOffset,
                                file.begin() + CapturePictureOffset +
                                    (length - CaptureFrameBytes));
            return KzResult::Ok;
        });
    } catch (const std::exception& error) {
        // The line number logged is that of this Log statement, not the line that threw.
        Log("Kz6Func::ScreenCapture:line:" + std::to_string(__LINE__) + " " + error.what());
        return KzResult::LocalFailure;
    }
}

int Kz6Func::ControllerWrite58(const uint8_t* data, uint16_t length)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerWrite58(data, length); });
}

int Kz6Func::ControllerWrite59(const uint8_t* data, uint16_t length)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerWrite59(data, length); });
}

int Kz6Func::ControllerRead60(uint8_t* reply, uint16_t* replyLength)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerRead60(reply, replyLength); });
}

int Kz6Func::ControllerRead61(uint8_t* reply, uint16_t* replyLength)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerRead61(reply, replyLength); });
}

int Kz6Func::ControllerCommand62(uint8_t value)
{
    return RunPrepared(*this, [value](Kz6Command& c) { return c.ControllerCommand62(value); });
}

int Kz6Func::ControllerWrite63(const uint8_t* data, uint16_t length)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerWrite63(data, length); });
}

int Kz6Func::ControllerWrite80(const uint8_t* data, uint16_t length)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerWrite80(data, length); });
}

int Kz6Func::ControllerRead81(uint8_t* reply, uint16_t* replyLength)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerRead81(reply, replyLength); });
}

// Both the request bytes and the reply buffer with its length pointer go to the command unchanged.
int Kz6Func::ControllerExchange86(const uint8_t* data, uint16_t length, uint8_t* reply,
                                  uint16_t* replyLength)
{
    return RunPrepared(*this, [=](Kz6Command& c) {
        return c.ControllerExchange86(data, length, reply, replyLength);
    });
}

int Kz6Func::ControllerWrite87(const uint8_t* data, uint16_t length)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerWrite87(data, length); });
}

int Kz6Func::ControllerRead88(uint8_t* reply, uint16_t* replyLength)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ControllerRead88(reply, replyLength); });
}

int Kz6Func::ControllerCommand89(uint8_t value)
{
    return RunPrepared(*this, [value](Kz6Command& c) { return c.ControllerCommand89(value); });
}

int Kz6Func::ControllerCommand93()
{
    // Like ControllerCommand1, it takes no argument and returns the command's result as it is.
    return RunPrepared(*this, [](Kz6Command& c) { return c.ControllerCommand93(); });
}
