#include "demo/CDevicePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "emulator/CModelSettingsParser.h"
#include "platform/Clock.h"

namespace krm {
namespace {

constexpr int kRefreshMs = 200;

QString ModeText(const CDeviceModel& model) {
    if (!model.IsOnBus()) {
        return QStringLiteral("Off the bus");
    }
    const bool update = model.Mode() == ModelMode::Update;
    return QStringLiteral("%1 mode, product 0x%2")
        .arg(update ? QStringLiteral("Update") : QStringLiteral("Normal"))
        .arg(model.ProductId(), 4, 16, QLatin1Char('0'));
}

}  // namespace

CDevicePanel::CDevicePanel(CBusDeviceAdapter& device, QWidget* parent)
    : QWidget(parent), device_(device) {
    setWindowTitle(QStringLiteral("Emulated device"));
    Build();
    refresh_ = new QTimer(this);
    QObject::connect(refresh_, &QTimer::timeout, this, [this] { Refresh(); });
    refresh_->start(kRefreshMs);
    Refresh();
}

void CDevicePanel::Build() {
    auto* layout = new QVBoxLayout(this);
    state_ = new QLabel(this);
    layout->addWidget(state_);

    auto* bus = new QGroupBox(QStringLiteral("Bus"), this);
    auto* busLayout = new QVBoxLayout(bus);
    auto* buttons = new QHBoxLayout;
    plug_ = new QPushButton(QStringLiteral("Plug in"), bus);
    unplug_ = new QPushButton(QStringLiteral("Unplug"), bus);
    buttons->addWidget(plug_);
    buttons->addWidget(unplug_);
    busLayout->addLayout(buttons);
    updateMode_ = new QCheckBox(QStringLiteral("Plug in already in update mode"), bus);
    busLayout->addWidget(updateMode_);
    layout->addWidget(bus);
    QObject::connect(plug_, &QPushButton::clicked, this, [this] { Plug(); });
    QObject::connect(unplug_, &QPushButton::clicked, this, [this] { Unplug(); });

    auto* versions = new QGroupBox(QStringLiteral("Versions on the device"), this);
    auto* form = new QFormLayout(versions);
    uamc_ = new QLineEdit(QString::fromStdString(device_.WithModel(
                              [](CDeviceModel& m) { return m.Version(kKindUamc); })),
                          versions);
    fwup_ = new QLineEdit(QString::fromStdString(device_.WithModel(
                              [](CDeviceModel& m) { return m.Version(kKindFwup); })),
                          versions);
    uamc_->setMaxLength(4);
    fwup_->setMaxLength(4);
    form->addRow(QStringLiteral("UAMC"), uamc_);
    form->addRow(QStringLiteral("FWUP"), fwup_);
    auto* apply = new QPushButton(QStringLiteral("Set versions"), versions);
    form->addRow(apply);
    layout->addWidget(versions);
    QObject::connect(apply, &QPushButton::clicked, this, [this] { ApplyVersions(); });

    auto* faults = new QGroupBox(QStringLiteral("Fault for the next update"), this);
    auto* faultLayout = new QVBoxLayout(faults);
    fault_ = new QComboBox(faults);
    for (const FaultChoice& choice : kFaults) {
        fault_->addItem(QString::fromUtf8(choice.label));
    }
    faultLayout->addWidget(fault_);
    layout->addWidget(faults);
    QObject::connect(fault_, &QComboBox::currentIndexChanged, this,
                     [this](int index) { ArmFault(index); });

    auto* speed = new QGroupBox(QStringLiteral("Speed"), this);
    auto* speedLayout = new QVBoxLayout(speed);
    auto* realTime = new QRadioButton(QStringLiteral("Real time (full-speed USB)"), speed);
    auto* fast = new QRadioButton(QStringLiteral("Ten times faster"), speed);
    realTime->setChecked(Clock::Speedup() <= 1);
    fast->setChecked(Clock::Speedup() > 1);
    speedLayout->addWidget(realTime);
    speedLayout->addWidget(fast);
    layout->addWidget(speed);
    QObject::connect(fast, &QRadioButton::toggled, this, [this](bool on) { SetFast(on); });
    layout->addStretch();
}

void CDevicePanel::Plug() {
    const ModelMode mode = updateMode_->isChecked() ? ModelMode::Update : ModelMode::Normal;
    device_.WithModel([mode](CDeviceModel& model) {
        if (!model.IsOnBus()) {
            model.SetMode(mode);
        }
        return 0;
    });
    device_.Plug();
    Refresh();
}

void CDevicePanel::Unplug() {
    device_.Unplug();
    Refresh();
}

void CDevicePanel::ApplyVersions() {
    const std::string uamc = uamc_->text().toStdString();
    const std::string fwup = fwup_->text().toStdString();
    device_.WithModel([&](CDeviceModel& model) {
        model.SetVersion(kKindUamc, uamc);
        model.SetVersion(kKindFwup, fwup);
        return 0;
    });
    uamc_->setModified(false);
    fwup_->setModified(false);
}

void CDevicePanel::ArmFault(int index) {
    if (index < 0 || static_cast<size_t>(index) >= kFaults.size()) {
        return;
    }
    ModelSettings parsed;
    if (!CModelSettingsParser::Parse(kFaults[static_cast<size_t>(index)].settings, &parsed)) {
        return;
    }
    device_.WithModel([&parsed](CDeviceModel& model) {
        model.SetFaults(parsed.faults);
        return 0;
    });
}

void CDevicePanel::SetFast(bool fast) {
    Clock::SetSpeedup(fast ? kFastSpeedup : 1);
}

QString CDevicePanel::StateText() const {
    return device_.WithModel([](CDeviceModel& model) {
        return QStringLiteral("%1\nUAMC %2, FWUP %3")
            .arg(ModeText(model), QString::fromStdString(model.Version(kKindUamc)),
                 QString::fromStdString(model.Version(kKindFwup)));
    });
}

// The version fields follow the device (an update changes them) until someone edits one: an
// edit stays, focused or not, until "Set versions" takes it.
void CDevicePanel::ShowVersion(QLineEdit* field, size_t kind) {
    if (field->hasFocus() || field->isModified()) {
        return;
    }
    const std::string version =
        device_.WithModel([kind](CDeviceModel& model) { return model.Version(kind); });
    field->setText(QString::fromStdString(version));
}

void CDevicePanel::Refresh() {
    state_->setText(StateText());
    ShowVersion(uamc_, kKindUamc);
    ShowVersion(fwup_, kKindFwup);
    const bool onBus = device_.WithModel([](CDeviceModel& model) { return model.IsOnBus(); });
    plug_->setEnabled(!onBus);
    unplug_->setEnabled(onBus);
    updateMode_->setEnabled(!onBus);
}

}  // namespace krm
