// bare_dialog startup|idle: a plain Qt dialog with a few labels and buttons, the yardstick of the
// updater's start-up, memory and idle figures. It reports on descriptor 3 as the probe does.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <chrono>
#include <cstring>

#include "bench/app/ProbeChannel.h"
#include "bench/app/ReadySignal.h"

namespace {

constexpr std::chrono::milliseconds kIdleSpan{10000};

void Fill(QDialog& dialog) {
    dialog.setWindowTitle(QStringLiteral("Bare dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("A heading")));
    layout->addWidget(new QLabel(QStringLiteral("A line of text")));
    layout->addWidget(new QLabel(QStringLiteral("Another line of text")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace

int main(int argc, char** argv) {
    const bool idle = argc == 2 && std::strcmp(argv[1], "idle") == 0;
    if (argc != 2 || (!idle && std::strcmp(argv[1], "startup") != 0)) {
        return 1;
    }
    QApplication application(argc, argv);
    krm::bench::ReadySignal ready([idle](QDialog*) {
        if (!idle) {
            krm::bench::ProbeChannel::ReadyThenExit();
        }
        krm::bench::ProbeChannel::Send("ready");
        krm::bench::ProbeChannel::MeasureIdleThenExit(kIdleSpan);
    });
    QDialog dialog;
    Fill(dialog);
    return dialog.exec();
}
