/*
 * Checks the words DescribeStatus gives for each listed status code: a meaning that no other
 * listed code shares and a next step that is not empty. A code it has no entry for must still get
 * a text that admits this.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/CommandStatus.h"
#include "report/StatusText.h"

namespace krm::test {
namespace {

// Every failure the tool can report has words of its own and says what to do next.
TEST(StatusText, EachFailureHasItsOwnMeaningAndANextStep) {
    // -1000 stands for a code without an entry; a listed status with this same meaning would have
    // no words of its own.
    const std::string unknown = DescribeStatus(-1000).meaning;
    std::set<std::string> meanings;
    for (const int status :
         {kStatusNothingToSend, kStatusNoUpdateMode, kStatusNoLink, kStatusUnsupported,
          kStatusTimeout, kStatusComponentRejected, kStatusBadParameter, kStatusLinkStopped,
          kStatusUnexpectedAnswer, kStatusDeviceRefused, kStatusIntegrityFailed,
          kStatusStepNotAcknowledged, kStatusFinishNotConfirmed, kStatusVersionMismatch,
          kStatusStayedInUpdateMode, kStatusDeviceBusy}) {
        const StatusText text = DescribeStatus(status);
        EXPECT_NE(text.meaning, unknown) << status;
        EXPECT_FALSE(std::string(text.nextStep).empty()) << status;
        // insert reports false when an earlier status already put the same text into the set.
        EXPECT_TRUE(meanings.insert(text.meaning).second) << status << " shares its words";
    }
}

TEST(StatusText, AnUnknownStatusIsSaidToBeUnknown) {
    EXPECT_NE(std::string(DescribeStatus(-1000).meaning).find("does not know"), std::string::npos);
    EXPECT_FALSE(std::string(DescribeStatus(-1000).nextStep).empty());
}

}  // namespace
}  // namespace krm::test
