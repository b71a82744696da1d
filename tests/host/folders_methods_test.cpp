/*
 * Runs the jobs that HostFolderMethods returns and compares how each one ends with the error code
 * a caller should get. The fixture lays out a small project in a temporary home, and codeOf turns
 * a job into its code, with the job's value passed out on request. The steps build on each other:
 * the token from the first trash call feeds both restores, and the folder must be back before it
 * can be deleted.
 */
#include "host/src/bridge/Failure.h"
#include "host/src/bridge/HostFolderMethods.h"
#include "tests/host/folders_fixture.h"

namespace {

using bnhost::HostFolderMethods;
using engine::Value;

class FolderMethodsTest : public folders_test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        write(home + "/p/pubspec.yaml");
        write(home + "/p/build/out.txt", "out");
        methods.emplace(grants, "", data);
    }

    protocol::FolderItem item() const { return {home, home + "/p/build", home + "/p", "Flutter build"}; }

    // The reply code of a job, or "" when it succeeded.
    static std::string codeOf(const std::optional<bnhost::Job>& job, Value* result = nullptr)
    {
        // A method can return no job; this text matches none of the expected codes, so the
        // comparison fails visibly.
        if (!job)
            return "no job";
        try {
            Value v = (*job)();
            if (result)
                *result = v;
            return "";
        } catch (...) {
            return bnhost::failure(std::current_exception()).code;
        }
    }

    std::optional<HostFolderMethods> methods;
};

TEST_F(FolderMethodsTest, JobsAnswerAndMapTheirErrors)
{
    const Value doc(engine::Map{{Value("version"), Value::integer(1)},
                                {Value("scannedAt"), Value::integer(42)},
                                {Value("folders"), Value(engine::List{})}});
    EXPECT_EQ(codeOf(methods->saveScan(doc)), "");
    ASSERT_TRUE(methods->storedScan());
    EXPECT_EQ(*methods->storedScan()->find("scannedAt"), Value::integer(42));
    EXPECT_EQ(codeOf(methods->saveScan(Value("not a document"))), "unavailable");

    Value token;
    ASSERT_EQ(codeOf(methods->trash(item()), &token), "");
    ASSERT_TRUE(token.isString());
    // The folder has already left its path, so the same item cannot be trashed twice.
    EXPECT_EQ(codeOf(methods->trash(item())), "unavailable");
    EXPECT_EQ(codeOf(methods->restore(*token.asString())), "");
    // The first restore used the token up.
    EXPECT_EQ(codeOf(methods->restore(*token.asString())), "unavailable");

    if (makeImmutable(home + "/p/build/out.txt")) {
        EXPECT_EQ(codeOf(methods->deletePermanently(item())), "access");
    }
    std::system(("chattr -i '" + home + "/p/build/out.txt' 2>/dev/null").c_str());
    EXPECT_EQ(codeOf(methods->deletePermanently(item())), "");
    EXPECT_FALSE(exists(home + "/p/build"));
}

}  // namespace
