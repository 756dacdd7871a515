// Fuzz target: the Wi-Fi module's AT answers. The input is what a module answers; a transport
// in memory hands it to the parameter query, the version query and a setting command. The
// answer is read only up to its first zero byte and within the reply buffer; the queries give
// 0 or -1 or throw the documented exceptions (a number field that is no signed 32-bit decimal,
// a text that is not UTF-8); a setting succeeds only on "OK" exactly.

#include "Kz6Command.h"
#include "KzFuzzCheck.h"
#include "KzPeer.h"
#include "KzResult.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <typeinfo>

using kzfuzz::Check;

namespace {

class AnswerPeer : public KzPeer {
public:
    AnswerPeer(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int Communicate(const char*, int, char* reply, unsigned int* replyLen, int) override
    {
        const size_t n = std::min<size_t>(m_size, *replyLen);
        std::memcpy(reply, m_data, n);
        return KzResult::TcpReceiveTimeout;
    }
    int GetPeerType() override { return Tcp; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnswerPeer peer(data, size);
    Kz6Command command(&peer, 5);
    command.atPauseMs = 0;
    const char* chars = reinterpret_cast<const char*>(data);
    const std::string text(chars, strnlen(chars, std::min<size_t>(size, Kz6Command::AtReplyBytes)));

    int mode = 0, n1 = 0, n2 = 0, n3 = 0, n4 = 0;
    std::wstring t1, t2, t3, t4, t5, t6;
    try {
        const int result = command.AtCheckPar(&mode, &t1, &t2, &n1, &n2, &t3, &n3, &t4, &t5, &t6,
                                              &n4);
        Check(result == (text.empty() ? KzResult::LocalFailure : KzResult::Ok));
    } catch (const std::bad_cast&) {
    } catch (const std::runtime_error&) {
    }
    try {
        const int result = command.AtCheckVer(&t1, &t2, &t3);
        Check(result == (text.empty() ? KzResult::LocalFailure : KzResult::Ok));
    } catch (const std::runtime_error&) {
    }
    Check((command.AtReset() == KzResult::Ok) == (text == "OK"));
    return 0;
}
