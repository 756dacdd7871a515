#pragma once
// Steps shared by the facade's file operations (an internal header of the core): the name of a
// device file from wide text, the controller type check made before a file is written or a
// configuration is read, the progress hookup of a file write, and the three texts of a firmware
// information read.

#include "Kz6Command.h"

#include <array>
#include <cstdint>
#include <string>

class Kz6Func;

namespace Kz6FuncFileSupport {

constexpr uint16_t AnyControllerType = 0xFFFE;  // Kz6Func::controllerType when not set

// The first four bytes of the name's UTF-8 form, zero-filled when shorter (may throw as
// Unicode2Utf8 does).
Kz6Command::FileName FileNameOf(const std::wstring& name);

// When expected is not AnyControllerType: reads the controller's status record and compares
// expected with its extended type when that is not 0, else with its controller type. 0, the
// status read's code, or 8005.
int CheckControllerType(Kz6Command& command, uint16_t expected);

// Before a write of `total` bytes: sets func.totalBytes and lets the command report its progress
// and speed into func.percent and func.speed, counting from 0.
void StartProgress(Kz6Func& func, Kz6Command& command, uint64_t total);

// The texts of a firmware information read (controller or Wi-Fi module): code, version and modify
// time, each buffer one byte longer than its field, so a field without a zero byte still ends.
struct FirmwareTexts {
    std::array<char, 5> code{};
    std::array<char, 9> version{};
    std::array<char, 20> time{};

    // Converts all three from UTF-8 first and assigns them together: a text that fails to
    // convert (Utf82Unicode throws) changes none of the outputs.
    void AssignTo(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                  std::wstring& modifyTime) const;
};

}  // namespace Kz6FuncFileSupport
