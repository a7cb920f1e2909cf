// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "child.h"
#include "export/workbook.h"
#include "planfile/plan_file.h"
#include "temp_folder.h"

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const std::string kData = TARNWICK_TEST_DATA;

// A plan of some megabytes whose workbook is larger than its plan file.
void FillLargePlan(Plan& plan) {
    constexpr int kMaterials = 60, kProductions = 1500, kIngredients = 8;
    auto number = [](int i) { return FromUtf8(std::to_string(i)); };
    for (int j = 0; j < kMaterials; ++j) {
        auto* m = new Material;
        m->id = u"M" + number(j);
        m->name = u"Material " + number(j);
        m->price = static_cast<float>(j) * 1.25f;
        m->available = 1000.0f + static_cast<float>(j);
        plan.materials.Add(m);
    }
    for (int k = 0; k < kProductions; ++k) {
        auto* p = new Production;
        p->id = u"P" + number(k);
        p->name = u"Production " + number(k);
        p->price = 100.0f + static_cast<float>(k % 97);
        p->cost = 50.0f + static_cast<float>(k % 89);
        p->minimum = static_cast<uint16_t>(k % 5);
        p->maximum = static_cast<uint16_t>(10 + k % 50);
        for (int i = 0; i < kIngredients; ++i) {
            auto* need = new Material;
            const int j = (k * 7 + i * 11) % kMaterials;
            need->id = u"M" + number(j);
            need->name = u"Material " + number(j);
            need->amountPerUnit = 0.25f * static_cast<float>(1 + (k + i) % 13);
            p->ingredients.Add(need);
        }
        plan.productions.Add(p);
    }
}

// A folder with the large plan as big.tkw, and the files it will be saved over: an
// old plan file out.tkw and its workbook out.xml. `newPlan` and `newWorkbook` are the
// bytes that an uninterrupted `resave big.tkw out.tkw` gives.
class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override {
        Plan big;
        FillLargePlan(big);
        big.name = u"big";
        ASSERT_TRUE(WritePlanFile(big, folder_.FileText("big.tkw")));
        oldPlan_ = ReadBytes(kData + "/small_plan.tkw");
        Plan small;
        ASSERT_EQ(ReadPlanFile(small, FromUtf8(kData + "/small_plan.tkw")), ReadOutcome::Read);
        ASSERT_TRUE(WriteWorkbook(small, folder_.FileText("old.xml")));
        oldWorkbook_ = ReadBytes(folder_.File("old.xml"));
        std::filesystem::remove(folder_.File("old.xml"));

        std::filesystem::create_directory(folder_.File("reference"));
        Child reference(folder_.Path(), {"resave", "big.tkw", "reference/out.tkw"}, Capture("out"), Capture("err"));
        const Finished f = reference.Wait();
        ASSERT_TRUE(f.exited && f.status == 0) << ReadBytes(Capture("err"));
        fullRun_ = f.seconds;
        newPlan_ = ReadBytes(folder_.File("reference/out.tkw"));
        newWorkbook_ = ReadBytes(folder_.File("reference/out.xml"));
        ASSERT_GT(newPlan_.size(), 1000000u);
        ASSERT_GT(newWorkbook_.size(), newPlan_.size());
    }

    std::string Capture(const std::string& name) const { return folder_.File("." + name); }

    void PutOldFiles(const std::string& dir = ".") {
        WriteBytes(folder_.File(dir + "/out.tkw"), oldPlan_);
        WriteBytes(folder_.File(dir + "/out.xml"), oldWorkbook_);
    }

    // The temporaries a killed save leaves behind, removed.
    struct Leftovers {
        bool plan = false;
        bool workbook = false;
    };
    Leftovers RemoveTemporaries() {
        Leftovers left;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            const std::string name = entry.path().filename();
            if (name.rfind(".out.tkw.tmp", 0) == 0) left.plan = true;
            else if (name.rfind(".out.xml.tmp", 0) == 0) left.workbook = true;
            else continue;
            std::filesystem::remove(entry.path());
        }
        return left;
    }

    // After any interruption each file is whole: old or new, never a mixture, and the
    // workbook is never newer than the plan file it belongs to.
    void ExpectOldOrNew(const std::string& when) {
        const std::string plan = ReadBytes(folder_.File("out.tkw"));
        const std::string workbook = ReadBytes(folder_.File("out.xml"));
        const bool planNew = plan == newPlan_, workbookNew = workbook == newWorkbook_;
        EXPECT_TRUE(planNew || plan == oldPlan_) << when << ": plan file of " << plan.size() << " bytes";
        EXPECT_TRUE(workbookNew || workbook == oldWorkbook_) << when << ": workbook of " << workbook.size() << " bytes";
        EXPECT_TRUE(planNew || !workbookNew) << when << ": new workbook beside the old plan file";
    }

    TempFolder folder_;
    std::string oldPlan_, oldWorkbook_, newPlan_, newWorkbook_;
    double fullRun_ = 0;
};

std::string TemporaryOf(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path();
    return "";
}

}  // namespace

// SIGKILL at moments spread over a whole save, and at chosen points of each file's
// writing: the plan file and the workbook are each the old bytes or the new ones.
TEST_F(CrashSafety, KilledSaveLeavesOldOrNewFilesWhole) {
    constexpr int kMoments = 32;
    int interruptedPlan = 0, interruptedWorkbook = 0;
    for (int k = 0; k < kMoments; ++k) {
        PutOldFiles();
        const auto delay = std::chrono::duration<double>(fullRun_ * (k + 0.5) / kMoments);
        Child save(folder_.Path(), {"resave", "big.tkw", "out.tkw"}, Capture("out"), Capture("err"));
        std::this_thread::sleep_until(save.Started() +
                                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay));
        save.Kill();
        save.Wait();
        ExpectOldOrNew("killed after " + std::to_string(delay.count()) + " s");
        const Leftovers left = RemoveTemporaries();
        interruptedPlan += left.plan;
        interruptedWorkbook += left.workbook;
    }

    // Kills when a temporary has reached a quarter, a half and three quarters of its
    // final size, so that every stage of both files is hit whatever the timing.
    for (const auto& [prefix, size] : {std::pair{std::string(".out.tkw.tmp"), newPlan_.size()},
                                       std::pair{std::string(".out.xml.tmp"), newWorkbook_.size()}}) {
        for (int quarter = 1; quarter <= 3; ++quarter) {
            PutOldFiles();
            Child save(folder_.Path(), {"resave", "big.tkw", "out.tkw"}, Capture("out"), Capture("err"));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            for (;;) {
                const std::string temp = TemporaryOf(folder_.Path(), prefix);
                struct stat st {};
                if (!temp.empty() && ::stat(temp.c_str(), &st) == 0 &&
                    static_cast<size_t>(st.st_size) >= size * static_cast<size_t>(quarter) / 4)
                    break;
                if (::waitpid(save.Pid(), nullptr, WNOHANG) != 0 || std::chrono::steady_clock::now() > deadline) break;
            }
            save.Kill();
            save.Wait();
            ExpectOldOrNew(prefix + " at " + std::to_string(quarter) + "/4");
            const Leftovers left = RemoveTemporaries();
            interruptedPlan += left.plan;
            interruptedWorkbook += left.workbook;
        }
    }
    // The kills did land while each file was being written.
    EXPECT_GT(interruptedPlan, 0);
    EXPECT_GT(interruptedWorkbook, 0);
    RecordProperty("full_run_seconds", std::to_string(fullRun_));
    RecordProperty("interrupted_plan_writes", interruptedPlan);
    RecordProperty("interrupted_workbook_writes", interruptedWorkbook);
}

// A file size limit in the child (SIGXFSZ ignored, so a write fails with EFBIG)
// stands in for a full disk, once within the plan file and once within the workbook.
TEST_F(CrashSafety, FileSizeLimitLeavesTheOldFilesAndSaysSo) {
    struct Case {
        size_t limit;
        std::string message;
        bool planNew;
    };
    const std::vector<Case> cases = {
        {newPlan_.size() / 2, "Writing out.tkw failed: File too large.\n", false},
        {(newPlan_.size() + newWorkbook_.size()) / 2, "Writing out.xml failed: File too large.\n", true},
    };
    for (const Case& c : cases) {
        PutOldFiles();
        Child save(folder_.Path(), {"resave", "big.tkw", "out.tkw"}, Capture("out"), Capture("err"), [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        const Finished f = save.Wait();
        EXPECT_TRUE(f.exited) << "signal " << f.signal;
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(ReadBytes(Capture("err")), c.message);
        EXPECT_EQ(ReadBytes(folder_.File("out.tkw")), c.planNew ? newPlan_ : oldPlan_) << c.message;
        EXPECT_EQ(ReadBytes(folder_.File("out.xml")), oldWorkbook_) << c.message;
        const Leftovers left = RemoveTemporaries();
        EXPECT_FALSE(left.plan || left.workbook) << "a failed save removes its temporary";
    }
}

namespace {

// In a child: a private mount namespace with a small file system (tmpfs) at `disk`,
// the old files on it, and tarnwick-cli saving onto it. What the disk holds afterwards
// is copied out before the namespace, and its file system, go away. Exit status 200
// means no file system could be mounted here.
int SaveOntoSmallDisk(const std::filesystem::path& folder, size_t bytes, const std::string& oldPlan,
                      const std::string& oldWorkbook) {
    const std::string disk = (folder / "disk").string();
    if (!EnterSmallDisk(disk, bytes)) return 200;
    WriteBytes(disk + "/out.tkw", oldPlan);
    WriteBytes(disk + "/out.xml", oldWorkbook);
    Child save(folder, {"resave", "big.tkw", "disk/out.tkw"}, (folder / ".out").string(), (folder / ".err").string());
    const Finished f = save.Wait();
    std::filesystem::copy_file(disk + "/out.tkw", folder / "after.tkw");
    std::filesystem::copy_file(disk + "/out.xml", folder / "after.xml");
    int others = 0;
    for (const auto& entry : std::filesystem::directory_iterator(disk)) others += entry.path().filename().string()[0] == '.';
    WriteBytes((folder / "leftovers").string(), std::to_string(others));
    return f.exited ? f.status : 199;
}

}  // namespace

// A really full file system: "No space left on device", the exit status 1 and the
// old files as they were (or, when only the workbook did not fit, the new plan file).
TEST_F(CrashSafety, FullDiskLeavesTheOldFilesAndSaysSo) {
    std::filesystem::create_directory(folder_.File("disk"));
    constexpr size_t kPage = 4096;
    auto pages = [&](size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; };
    const size_t old = pages(oldPlan_.size()) + pages(oldWorkbook_.size());
    struct Case {
        size_t size;
        std::string message;
        bool planNew;
    };
    const std::vector<Case> cases = {
        {old + pages(newPlan_.size() / 2), "Writing disk/out.tkw failed: No space left on device.\n", false},
        {old + pages(newPlan_.size()) + pages(newWorkbook_.size() / 2),
         "Writing disk/out.xml failed: No space left on device.\n", true},
    };
    for (const Case& c : cases) {
        for (const char* name : {"after.tkw", "after.xml", "leftovers"}) std::filesystem::remove(folder_.File(name));
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(SaveOntoSmallDisk(folder_.Path(), c.size, oldPlan_, oldWorkbook_));
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 200) GTEST_SKIP() << "no small file system can be mounted here";
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.message;
        EXPECT_EQ(ReadBytes(Capture("err")), c.message);
        EXPECT_EQ(ReadBytes(folder_.File("after.tkw")), c.planNew ? newPlan_ : oldPlan_) << c.message;
        EXPECT_EQ(ReadBytes(folder_.File("after.xml")), oldWorkbook_) << c.message;
        EXPECT_EQ(ReadBytes(folder_.File("leftovers")), "0") << "a failed save removes its temporary";
    }
}
