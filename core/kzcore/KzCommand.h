#pragma once
// The abstract base of the protocol-6 command object. It holds the header flag every request
// carries (0 for every command of the system). Its virtual operations, in slot order:
//   0 destructor
//   1 OnReset        none -> none       does nothing
//   2 OnBegin        none -> int        returns 0
//   3 OnEnd          none -> int        returns 0
//   4 GetCommandKind none -> int        pure (Kz6Command: 2)
//   5 OnOption       u32  -> int        returns 0
//   6 XSerTrans      serial pass-through command; returns 0 here
//   7 OnValue        u32  -> int        returns 0
// Nothing calls slots 1 to 5 or 7 through the base.

#include <cstdint>

class KzCommand {
public:
    KzCommand() = default;
    virtual ~KzCommand();
    KzCommand(const KzCommand&) = delete;
    KzCommand& operator=(const KzCommand&) = delete;

    virtual void OnReset();
    virtual int OnBegin();
    virtual int OnEnd();
    virtual int GetCommandKind() = 0;
    virtual int OnOption(uint32_t value);
    // (data, length, reply, reply length, check byte)
    virtual int XSerTrans(const uint8_t* data, int16_t length, uint8_t* reply, int* replyLength,
                          uint8_t* check);
    virtual int OnValue(uint32_t value);

    uint8_t flag = 0;  // the protocol-6 header flag
};
