/*
 * Checks that every errno in the list maps to a code of at least 10000 that counts as a transport
 * failure and never as a device status, that the result classes are told apart, and that result
 * texts come out as expected.
 */
#include <gtest/gtest.h>

#include "KzPlatformError.h"
#include "KzResult.h"

#include <cerrno>

TEST(ResultCodes, PlatformErrorsNeverLookLikeDeviceStatuses)
{
    // 20, 22 and 23 are device statuses the pages react to; an errno must never reach them.
    for (int error : {0, 1, EINTR, ENOTDIR, EINVAL, ENFILE, EMFILE, ENOTTY, EPIPE, EAGAIN,
                      ECONNREFUSED, ETIMEDOUT, 4095}) {
        const int code = kzplatform::MapErrno(error);
        EXPECT_GE(code, 10000) << "errno " << error;
        EXPECT_FALSE(KzResult::IsDeviceStatus(code)) << "errno " << error;
        EXPECT_TRUE(KzResult::IsTransportFailure(code)) << "errno " << error;
    }
    // These two errno values expect fixed codes, while ENOTDIR expects 20000 plus its own number.
    EXPECT_EQ(kzplatform::MapErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(kzplatform::MapErrno(EMFILE), 10024);
    EXPECT_EQ(kzplatform::MapErrno(ENOTDIR), 20000 + ENOTDIR);
}

TEST(ResultCodes, ClassesAndTexts)
{
    EXPECT_TRUE(KzResult::IsSuccess(KzResult::FirmwareActivated));
    EXPECT_TRUE(KzResult::IsDeviceStatus(KzResult::DevicePasswordNotSet));
    EXPECT_TRUE(KzResult::IsProtocolFailure(KzResult::BadCrc));
    EXPECT_FALSE(KzResult::IsTransportFailure(KzResult::BadCrc));
    EXPECT_EQ(KzResult::ResultText(3207), "TCP: receive timed out");
    // A device status and a mapped system error get generic texts that carry their number.
    EXPECT_EQ(KzResult::ResultText(22), "device status 22");
    EXPECT_EQ(KzResult::ResultText(20000 + 5), "system error 5");
}
