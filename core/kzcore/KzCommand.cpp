/*
 * Default bodies of KzCommand's virtual operations: OnReset does nothing, and OnBegin, OnEnd,
 * OnOption, XSerTrans and OnValue ignore their arguments and return 0.
 */
#include "KzCommand.h"

KzCommand::~KzCommand() = default;

void KzCommand::OnReset() {}

int KzCommand::OnBegin()
{
    return 0;
}

int KzCommand::OnEnd()
{
    return 0;
}

int KzCommand::OnOption(uint32_t /*value*/)
{
    return 0;
}

int KzCommand::XSerTrans(const uint8_t* /*data*/, int16_t /*length*/, uint8_t* /*reply*/,
                         int* /*replyLength*/, uint8_t* /*check*/)
{
    return 0;
}

int KzCommand::OnValue(uint32_t /*value*/)
{
    return 0;
}
