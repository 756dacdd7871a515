// Screen set-up commands of group 176 through the facade: one method per command with the
// facade's shape, and six methods that send two commands in a row on one prepared command
// (the second only when the first gave 0). The gray code of (176,2) goes out as its level
// value (GrayCodeToValue: 1, 3, 7, 255 for codes 1 to 4, else 1).

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncSupport.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <utility>

using Kz6FuncSupport::RunPrepared;

namespace {

// Fixed arguments of the second command in the Step methods: 255 when it is ScreenSetup3 or
// ScreenSetup4, 65535 when it is ScreenSetup6, 7 or 8, and 255 as the blue value when it is
// ScreenSetup5 with red and green of 0.
constexpr uint8_t FollowByte = 255;
constexpr uint16_t FollowWord = 65535;
constexpr int FollowBlue = 255;

// The static_cast keeps the low eight bits of the mapped value, so code 4, which maps to 255,
// passes through unchanged.
uint8_t GrayLevel(int grayCode)
{
    return static_cast<uint8_t>(GrayCodeToValue(grayCode));
}

// The second step only when the first gave 0.
template <typename First, typename Second>
int TwoSteps(Kz6Command& command, First&& first, Second&& second)
{
    // Both callables get the same command object, so the second command goes out on the command
    // that RunPrepared prepared once, with no second PrepareCommand. A non-zero first result is
    // handed back as it is.
    const int result = first(command);
    if (result != KzResult::Ok)
        return result;
    return second(command);
}

}  // namespace

// With no arguments the lambda captures nothing. The result is RunPrepared's: either the non-zero
// preparation result or the command's own result.
int Kz6Func::ScreenSetup0()
{
    return RunPrepared(*this, [](Kz6Command& c) { return c.ScreenSetup0(); });
}

int Kz6Func::ScreenSetup1()
{
    return RunPrepared(*this, [](Kz6Command& c) { return c.ScreenSetup1(); });
}

int Kz6Func::ScreenSetup2(uint16_t a, uint16_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f,
                          uint8_t g, uint8_t h, uint16_t i, int grayCode)
{
    // The by-reference capture is only used while RunPrepared runs, and RunPrepared calls the
    // lambda before it returns. GrayLevel runs inside the lambda, so the gray code is mapped only
    // after preparation gave 0.
    return RunPrepared(*this, [&](Kz6Command& command) {
        return command.ScreenSetup2(a, b, c, d, e, f, g, h, i, GrayLevel(grayCode));
    });
}

int Kz6Func::ScreenSetup3(uint8_t v)
{
    return RunPrepared(*this, [v](Kz6Command& c) { return c.ScreenSetup3(v); });
}

int Kz6Func::ScreenSetup4(uint8_t v)
{
    return RunPrepared(*this, [v](Kz6Command& c) { return c.ScreenSetup4(v); });
}

int Kz6Func::ScreenSetup5(int red, int green, int blue)
{
    return RunPrepared(*this, [=](Kz6Command& c) { return c.ScreenSetup5(red, green, blue); });
}

int Kz6Func::ScreenSetup6(uint16_t v)
{
    return RunPrepared(*this, [v](Kz6Command& c) { return c.ScreenSetup6(v); });
}

int Kz6Func::ScreenSetup7(uint16_t v)
{
    return RunPrepared(*this, [v](Kz6Command& c) { return c.ScreenSetup7(v); });
}

int Kz6Func::ScreenSetup8(uint16_t v)
{
    return RunPrepared(*this, [v](Kz6Command& c) { return c.ScreenSetup8(v); });
}

int Kz6Func::ScreenSetup9(uint16_t v)
{
    return RunPrepared(*this, [v](Kz6Command& c) { return c.ScreenSetup9(v); });
}

int Kz6Func::ScreenSetup10(uint8_t a, uint8_t b, uint8_t c)
{
    return RunPrepared(*this,
                       [=](Kz6Command& command) { return command.ScreenSetup10(a, b, c); });
}

int Kz6Func::ScreenSetup11(uint16_t a, uint8_t b, uint8_t c, uint16_t d, uint8_t e)
{
    return RunPrepared(*this,
                       [=](Kz6Command& command) { return command.ScreenSetup11(a, b, c, d, e); });
}

int Kz6Func::ScreenSetup12(uint32_t* value1, uint32_t* value2, uint32_t* value3,
                           uint32_t* value4, uint32_t* value5)
{
    return RunPrepared(*this, [=](Kz6Command& c) {
        return c.ScreenSetup12(value1, value2, value3, value4, value5);
    });
}

int Kz6Func::ScreenSetup16(uint16_t a, uint16_t b, uint8_t c, uint8_t d, int count,
                           std::vector<int> values)
{
    // values is moved into the command from inside the lambda, so this method's own copy is given
    // up. It is moved once, because RunPrepared calls the step at most once.
    return RunPrepared(*this, [&](Kz6Command& command) {
        return command.ScreenSetup16(a, b, c, d, count, std::move(values));
    });
}

int Kz6Func::ScreenSetup17(uint16_t* a, uint16_t* b, uint32_t* c, uint32_t* d, int* count,
                           std::vector<int>* values)
{
    // The caller's out-pointers are copied into the lambda and handed to the command unchanged.
    return RunPrepared(*this, [=](Kz6Command& command) {
        return command.ScreenSetup17(a, b, c, d, count, values);
    });
}

int Kz6Func::ScreenSetup18()
{
    return RunPrepared(*this, [](Kz6Command& c) { return c.ScreenSetup18(); });
}

// Each Step method pairs a command with the next one in the numbering: 2 then 3, 3 then 4, 4 then
// 5, 6 then 7, and 7 then 8. ScreenSetupStep10 is the only exception.
int Kz6Func::ScreenSetupStep2(uint16_t a, uint16_t b, uint8_t c, uint8_t d, uint8_t e,
                              uint8_t f, uint8_t g, uint8_t h, uint16_t i, int grayCode)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        return TwoSteps(
            command,
            [&](Kz6Command& x) {
                return x.ScreenSetup2(a, b, c, d, e, f, g, h, i, GrayLevel(grayCode));
            },
            [](Kz6Command& x) { return x.ScreenSetup3(FollowByte); });
    });
}

int Kz6Func::ScreenSetupStep3(uint8_t v)
{
    return RunPrepared(*this, [v](Kz6Command& command) {
        return TwoSteps(
            command, [v](Kz6Command& x) { return x.ScreenSetup3(v); },
            [](Kz6Command& x) { return x.ScreenSetup4(FollowByte); });
    });
}

int Kz6Func::ScreenSetupStep4(uint8_t v)
{
    return RunPrepared(*this, [v](Kz6Command& command) {
        return TwoSteps(
            command, [v](Kz6Command& x) { return x.ScreenSetup4(v); },
            [](Kz6Command& x) { return x.ScreenSetup5(0, 0, FollowBlue); });
    });
}

// Here the follow-up is ScreenSetup6 with 65535, not ScreenSetup11.
int Kz6Func::ScreenSetupStep10(uint8_t a, uint8_t b, uint8_t c)
{
    return RunPrepared(*this, [=](Kz6Command& command) {
        return TwoSteps(
            command, [=](Kz6Command& x) { return x.ScreenSetup10(a, b, c); },
            [](Kz6Command& x) { return x.ScreenSetup6(FollowWord); });
    });
}

int Kz6Func::ScreenSetupStep6(uint16_t v)
{
    return RunPrepared(*this, [v](Kz6Command& command) {
        return TwoSteps(
            command, [v](Kz6Command& x) { return x.ScreenSetup6(v); },
            [](Kz6Command& x) { return x.ScreenSetup7(FollowWord); });
    });
}

int Kz6Func::ScreenSetupStep7(uint16_t v)
{
    return RunPrepared(*this, [v](Kz6Command& command) {
        return TwoSteps(
            command, [v](Kz6Command& x) { return x.ScreenSetup7(v); },
            [](Kz6Command& x) { return x.ScreenSetup8(FollowWord); });
    });
}
