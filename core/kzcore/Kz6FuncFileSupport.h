#pragma once
// Steps shared by the facade's file operations (an internal header of the core): the name of a
// device file from wide text, and the controller type check made before a file is written or
// a configuration is read.

#include "Kz6Command.h"

#include <cstdint>
#include <string>

namespace Kz6FuncFileSupport {

constexpr uint16_t AnyControllerType = 0xFFFE;  // Kz6Func::controllerType when not set

// The first four bytes of the name's UTF-8 form, zero-filled when shorter (may throw as
// Unicode2Utf8 does).
Kz6Command::FileName FileNameOf(const std::wstring& name);

// When expected is not AnyControllerType: reads the controller's status record and compares
// expected with its extended type when that is not 0, else with its controller type. 0, the
// status read's code, or 8005.
int CheckControllerType(Kz6Command& command, uint16_t expected);

}  // namespace Kz6FuncFileSupport
