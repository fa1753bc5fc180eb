// Every text of the program in its three languages, character for character.
#include <gtest/gtest.h>

#include <QString>

#include "tests/ui/LanguageName.h"
#include "tests/ui/UiFixture.h"
#include "ui/AppText.h"
#include "ui/CAppFacts.h"

namespace krm::test {
namespace {

// Checks each user-visible text against a fixed table, once per language index. The table holds
// one row per text id with its three wordings; the parameterized test sets the index through the
// fixture, picks the matching column and compares it with what LoadText returns. LoadText takes
// only an id, so the language reaches it through the shared CAppFacts state, and SetLanguage has
// to run before the first lookup. The fixture puts that state back to index 0 before each test, so
// no run depends on the one before. A last test spells out one Chinese text whose line breaks
// matter.
struct TextRow {
    int id;
    // Expected for index 0 and also for -1 and 3, the indices without a column of their own.
    const char* english;
    // Expected for index 1.
    const char* japanese;
    // Expected for index 2.
    const char* chinese;
};

// The loop sees only the ids listed here, so a new text needs its own row. Texts stand as stored,
// before anything is filled in or shown: "&" marks the shortcut letter, and %1 to %3 are still
// placeholders. A translation may reorder them: 4015 names %1 first in English but %3 first in
// Japanese. Spaces count too, as in " FW-" or before the line break in the English 4003. Adjacent
// literals join into one string, so a break inside "KRM-" "2468" in the source adds nothing to the
// text.
const TextRow kTexts[] = {
    {501, "&About KRM-2468 FW-Updater", "KRM-2468 FW-Updaterについて(&A)",
     "关于 KRM-2468 FW-Updater(&A)"},
    {502, "KRM-2468", "KRM-2468", "KRM-2468"},
    {503, " FW-", " FW-", " FW-"},
    {504, "Updater", "Updater", "Updater"},
    {505, "KRM-2468 Firmware updating...", "KRM-2468 ファームウェア アップデート中...",
     "KRM-2468 固件正在更新..."},
    {506, "KRM-2468 Licensing Agreement", "KRM-2468 使用許諾契約", "KRM-2468 许可协议"},
    {507, "About KRM-2468 FW-Updater", "KRM-2468 FW-Updaterについて", "关于 KRM-2468 FW-Updater"},
    {599, "OK", "OK", "确定"},
    {600, "Close", "閉じる", "关闭"},
    {601, "Cancel", "キャンセル", "取消"},
    {602, "Accept all terms of the license agreement", "使用許諾契約の全条項に同意します",
     "接受许可协议的所有条款"},
    {603, "Don't accept the license agreement", "使用許諾契約の条項に同意しません",
     "不接受许可协议"},
    {604, "KRM-2468 Firmware will be updated.", "KRM-2468のファームウエアを更新します。",
     "KRM-2468 的固件将更新。"},
    {605, "Current version", "現在のバージョン", "当前版本"},
    {606, "Updated version", "更新後のバージョン", "更新后的版本"},
    {607, "&Start", "開始(&S)", "开始(&S)"},
    {608, "Warning", "警告", "警告"},
    {4000, "After closing all applications using KRM-2468, press the \"Start\" button.",
     "KRM-2468を使用している全てのアプリケーションを終了してから、「開始」ボタンを押してください。",
     "关闭使用 KRM-2468 的所有应用程序后，按“开始”按钮。"},
    {4001, "Connect KRM-2468 to USB port.", "USBポートにKRM-2468を接続してください。",
     "将 KRM-2468 连接到 USB 端口。"},
    {4002, "!!! DON'T DISCONNECT THE KRM-2468 FROM THE USB PORT !!!",
     "!!! USBポートからKRM-2468を抜かないでください !!!",
     "!!! 不要断开 KRM-2468 与 USB 端口的连接 !!!"},
    {4003, "No update needed. \r\n\r\nStart update?",
     "更新の必要はありません。\r\n\r\n更新しますか？", "无需更新。\r\n\r\n开始更新？"},
    {4004, "Updating...", "書き込み中...", "正在更新..."},
    {4005, "Firmware has been updated.", "ファームウェアの書き込みが正常に終了しました。",
     "固件已更新。"},
    {4006, "Failed to update firmware.", "ファームウェアの書き込みに失敗しました。",
     "固件更新失败。"},
    {4007,
     "Access to KRM-2468 is denied. Install the udev rule 70-krm2468.rules, then reconnect "
     "KRM-2468.",
     "KRM-2468は接続されていますが、開く権限がありません。udevルール 70-krm2468.rules "
     "を入れて、接続し直してください。",
     "KRM-2468 已连接，但当前用户无权打开。请安装 udev 规则 70-krm2468.rules，然后重新连接 "
     "KRM-2468。"},
    {4008,
     "Update failed: access to KRM-2468 in update mode was denied. Install the udev rule "
     "70-krm2468.rules.",
     "書き込みに失敗しました。更新モードのKRM-2468を開く権限がありません。70-krm2468.rules "
     "を入れてください。",
     "固件更新失败：无权打开更新模式下的 KRM-2468。请安装 udev 规则 70-krm2468.rules。"},
    {4009, "Another program is updating this KRM-2468. Wait until it has finished.",
     "別のプログラムがこのKRM-2468を更新しています。更新が終わるまでお待ちください。",
     "另一个程序正在更新此 KRM-2468。请等待更新完成。"},
    {4010, "KRM-2468 was disconnected or stopped answering during the update.",
     "更新中にKRM-2468との接続が切れたか、KRM-2468が応答しなくなりました。",
     "更新过程中 KRM-2468 断开了连接或停止了响应。"},
    {4011, "KRM-2468 did not come back in update mode after the restart.",
     "再起動後、KRM-2468が更新モードで戻りませんでした。",
     "重新启动后，KRM-2468 未以更新模式返回。"},
    {4012, "KRM-2468 refused a block of the firmware.",
     "KRM-2468がファームウェアのブロックを受け付けませんでした。",
     "KRM-2468 拒绝了一个固件数据块。"},
    {4013, "KRM-2468 did not confirm the end of the firmware transfer.",
     "KRM-2468がファームウェア転送の完了を確認しませんでした。", "KRM-2468 未确认固件传输完成。"},
    {4014, "The firmware was written, but KRM-2468 did not restart in normal mode.",
     "ファームウェアは書き込まれましたが、KRM-2468が通常モードで再起動しませんでした。",
     "固件已写入，但 KRM-2468 未以正常模式重新启动。"},
    {4015, "The versions read back do not match: %1 reads %2 after %3 was written.",
     "読み出したバージョンが一致しません。%3を書き込みましたが、%1の読み出し値は%2です。",
     "读回的版本不一致：已写入 %3，但 %1 读出为 %2。"},
    {4016, "KRM-2468 did not answer as expected.", "KRM-2468から想定外の応答がありました。",
     "KRM-2468 的响应不符合预期。"},
    {4017, "KRM-2468 is not connected. Connect it to try again.",
     "KRM-2468が接続されていません。接続してから再度お試しください。",
     "KRM-2468 未连接。请连接后重试。"},
    {4018, "KRM-2468 is connected. Press \"Start\" to try again.",
     "KRM-2468が接続されています。「開始」ボタンを押して再度お試しください。",
     "KRM-2468 已连接。请按“开始”按钮重试。"},
    {4019, "KRM-2468 is in update mode and can be updated again. Press \"Start\".",
     "KRM-2468は更新モードです。「開始」を押すと再度更新できます。",
     "KRM-2468 仍处于更新模式，可以再次更新。请按“开始”按钮。"},
    {4020, "Preparing the update", "更新の準備をしています", "正在准备更新"},
    {4021, "Restarting the KRM-2468 into update mode", "KRM-2468を更新モードで再起動しています",
     "正在将 KRM-2468 重启到更新模式"},
    {4022, "Waiting for the KRM-2468 to get ready", "KRM-2468の準備ができるのを待っています",
     "正在等待 KRM-2468 准备就绪"},
    {4023, "Writing %1", "%1を書き込んでいます", "正在写入 %1"},
    {4024, "Finishing %1", "%1の書き込みを仕上げています", "正在完成 %1 的写入"},
    {4025, "Restarting the KRM-2468 into normal mode", "KRM-2468を通常モードで再起動しています",
     "正在将 KRM-2468 重启到正常模式"},
    {4026, "%1 (%2)", "%1（%2）", "%1（%2）"},
    {4027, "%1 (%2), about %3 left", "%1（%2）、残り約%3", "%1（%2），剩余约 %3"},
    {4028, "KRM-2468 cannot be updated now:", "現在、KRM-2468を更新できません。",
     "现在无法更新 KRM-2468："},
    {4029, "Before the update, please check:", "更新の前に、次の点を確認してください。",
     "更新之前，请检查以下事项："},
    {4030, "Start the update anyway?", "このまま更新を開始しますか？", "仍要开始更新吗？"},
    {4031, "This user may not open KRM-2468.", "このユーザーにはKRM-2468を開く権限がありません。",
     "当前用户无权打开 KRM-2468。"},
    {4032,
     "Install the udev rule 70-krm2468.rules, then reconnect KRM-2468. \"krm2468-tool doctor\" "
     "shows the commands.",
     "udevルール 70-krm2468.rules "
     "を入れて、KRM-2468を接続し直してください。必要なコマンドは「krm2468-tool "
     "doctor」で表示できます。",
     "请安装 udev 规则 70-krm2468.rules，然后重新连接 KRM-2468。运行“krm2468-tool "
     "doctor”可查看所需的命令。"},
    {4033,
     "No udev rule on this computer lets this user open KRM-2468 in update mode. The update would "
     "stop after the restart.",
     "更新モードのKRM-"
     "2468をこのユーザーが開けるようにするudevルールが、このコンピューターにありません。再起動の後"
     "で更新が止まります。",
     "此计算机上没有允许当前用户打开更新模式下 KRM-2468 的 udev 规则。重新启动后更新将会中止。"},
    {4034, "Other programs have KRM-2468 open: %1.", "次のプログラムがKRM-2468を開いています：%1",
     "以下程序正在使用 KRM-2468：%1。"},
    {4035, "Close them before the update.", "更新の前に、これらのプログラムを終了してください。",
     "请在更新之前关闭这些程序。"},
    {4036, "KRM-2468 is connected through %1 USB hubs.",
     "KRM-2468は%1台のUSBハブを経由して接続されています。",
     "KRM-2468 经过 %1 个 USB 集线器连接到计算机。"},
    {4037, "Connect KRM-2468 directly to a USB port of the computer.",
     "KRM-2468をコンピューターのUSBポートに直接接続してください。",
     "请将 KRM-2468 直接连接到计算机的 USB 端口。"},
    {4038, "Another program is updating this KRM-2468.",
     "別のプログラムがこのKRM-2468を更新しています。", "另一个程序正在更新此 KRM-2468。"},
    {4039, "Wait until it has finished, then press \"Start\" again.",
     "更新が終わるまで待ってから、もう一度「開始」ボタンを押してください。",
     "请等待其完成，然后再次按“开始”按钮。"},
    {4040, "The computer runs on its battery, with %1 % left.",
     "コンピューターはバッテリーで動作しており、残量は%1%です。",
     "计算机正在使用电池供电，剩余电量 %1%。"},
    {4041, "Connect the power adapter before the update.",
     "更新の前に電源アダプターを接続してください。", "请在更新之前连接电源适配器。"},
    {4042, "Save a &report…", "レポートの保存(&R)…", "保存报告(&R)…"},
    {4043, "Save a report", "レポートの保存", "保存报告"},
    {4044, "JSON files (*.json)", "JSON ファイル (*.json)", "JSON 文件 (*.json)"},
    {4045, "The report could not be saved as %1.", "レポートを %1 に保存できませんでした。",
     "无法将报告保存为 %1。"},
    {4046, "The report was saved as %1.", "レポートを %1 に保存しました。", "报告已保存为 %1。"},
    {5000, "KRM-2468 FW-Updater is already running.", "KRM-2468 FW-Updaterは既に起動しています。",
     "KRM-2468 FW-Updater 已经运行。"},
    {5001, "Cannot find KRM-2468.\r\nCheck your connection and try again.",
     "KRM-2468が見つかりません。\r\n接続を確認してから再度実行してください。",
     "找不到 KRM-2468。\r\n请检查连接并重试。"},
    {5002, "Failed to format the updating firmware.",
     "アップデートするファームウェアの初期化に失敗しました。", "无法格式化更新固件。"},
};

// UiFixture is already a ::testing::Test, so only WithParamInterface is added; TestWithParam would
// bring in a second Test base. The int is the language index.
class TextsTest : public UiFixture, public ::testing::WithParamInterface<int> {};

TEST_P(TextsTest, EveryTextOfTheLanguageIsExact) {
    const int languageIndex = GetParam();
    // This also reloads the message box buttons from texts 599 and 601, so those two are looked up
    // before the loop starts.
    SetLanguage(languageIndex);
    for (const TextRow& row : kTexts) {
        // Only 1 and 2 have a column of their own; anything else falls through to English. With
        // index 2 the first test fails, the second holds and row 601 expects "取消"; with -1 both
        // fail and it expects "Cancel".
        const char* expected = languageIndex == 1   ? row.japanese
                               : languageIndex == 2 ? row.chinese
                                                    : row.english;
        // EXPECT, not ASSERT, lets the loop go on after a mismatch, so one run reports every wrong
        // text. All rows fail on the same source line, which is why the message has to carry the
        // id and the language.
        EXPECT_EQ(LoadText(row.id), expected)
            << "text " << row.id << ", language " << languageIndex;
    }
    // The title is expected to be the same for all five indices. It equals rows 502, 503 and 504
    // joined: "KRM-2468" + " FW-" + "Updater".
    EXPECT_EQ(AppTitle(), "KRM-2468 FW-Updater");
    // 4999 lies in the gap between the last 40xx row and 5000. If a text is ever given this id,
    // the check needs another unused one.
    EXPECT_EQ(LoadText(4999), "") << "a missing entry gives an empty text";
    EXPECT_EQ(LoadText(0), "");
}

// -1 (not chosen yet) and 3 (any other language) read the English texts.
INSTANTIATE_TEST_SUITE_P(Languages, TextsTest, ::testing::Values(-1, 0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& tested) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique, so -1 cannot be used as it is.
                             // LanguageName is asked only for 0, 1 and 2.
                             return tested.param == -1  ? std::string("NotChosen")
                                    : tested.param == 3 ? std::string("Other")
                                                        : LanguageName(tested);
                         });

// Needs no parameter, so it runs on UiFixture directly and appears once, under that suite name.
TEST_F(UiFixture, ChineseQuestionHasAnEmptyLineBetweenItsTwoLines) {
    // SetUp leaves the index at 0, so without this call the lookup would be for the English text.
    SetLanguage(2);
    // The first \r\n ends the statement and the second makes the empty line before the question.
    // Row 4003 holds the same Chinese text, so a change of wording has to be made in both places.
    EXPECT_EQ(LoadText(4003), "无需更新。\r\n\r\n开始更新？");
}

}  // namespace
}  // namespace krm::test
