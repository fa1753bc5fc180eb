/*
 * Owns the QApplication for as long as the toolkit object lives; argc and argv must outlive it,
 * since Qt keeps references to them.
 */
#include "framework/CToolkit.h"

#include <QApplication>

namespace krm {

struct CToolkit::Instance {
    Instance(int& argc, char** argv) : application(argc, argv) {}
    QApplication application;
};

CToolkit::CToolkit(int& argc, char** argv) : instance_(std::make_unique<Instance>(argc, argv)) {}

CToolkit::~CToolkit() = default;

void CToolkit::SetDesktopFileName(const std::string& name) {
    QGuiApplication::setDesktopFileName(QString::fromStdString(name));
}

}  // namespace krm
