#include "vcl/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QResource>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "rtl/Exceptions.h"
#include "vcl/Form.h"
#include "vcl/QtText.h"

TApplication* Application = nullptr;

namespace {

// Fonts the windows are designed with, and the installed families that stand in for them.
// The Japanese Gothic must stay fixed-pitch, as the result listing is aligned in it. The
// captions' Japanese falls back to the same Gothic, so start-up opens one Japanese font file.
void SubstituteSystemFonts()
{
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
}

// The icon group MAINICON: in the resource folder of that name, one square image per size,
// named after its side and stored as its raw 32-bit ARGB pixels. Taken as they are, nothing is
// decoded and no image-format plug-in is looked for.
void UseMainIcon()
{
    const QDir folder(QStringLiteral(":/MAINICON"));
    QIcon icon;
    for (const QString& name : folder.entryList(QDir::Files)) {
        const int side = name.toInt();
        const QByteArray pixels = QResource(folder.filePath(name)).uncompressedData();
        if (side <= 0 || pixels.size() != qsizetype(side) * side * 4)
            continue;
        QImage image(side, side, QImage::Format_ARGB32);
        std::memcpy(image.bits(), pixels.constData(), pixels.size());
        icon.addPixmap(QPixmap::fromImage(std::move(image), Qt::NoFormatConversion));
    }
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

// Qt ends the process with an abort when no windowing platform starts, as when the display cannot
// be reached, after a message that suggests reinstalling. While the application is made, that end
// is said as it is instead, in one line after Qt's reasons, and the exit status is 1.
void SayPlatformFailure(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + u'\n'), stderr);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "%s: cannot open the display (DISPLAY=%s, WAYLAND_DISPLAY=%s)\n",
        program_invocation_short_name, display != nullptr ? display : "", wayland != nullptr ? wayland : "");
    std::_Exit(1);
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv)
{
    const QtMessageHandler previous = qInstallMessageHandler(SayPlatformFailure);
    auto qt = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    return qt;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : qt_(MakeApplication(argc, argv)) { Application = this; }

TApplication::~TApplication()
{
    while (!forms_.empty())
        forms_.pop_back();
    Application = nullptr;
}

void TApplication::Initialize()
{
    SubstituteSystemFonts();
    UseMainIcon();
}

void TApplication::Run()
{
    if (TForm* form = MainForm())
        form->show();
    QApplication::exec();
}

TForm* TApplication::MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

UnicodeString TApplication::Title() const
{
    return vcl::ToUnicodeString(QFileInfo(QApplication::applicationFilePath()).fileName());
}

void TApplication::HandleEvent(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const Exception& error) {
        ShowException(error.Message());
    } catch (const std::exception& error) {
        ShowException(rtl::FromUtf8(error.what()));
    }
}

void TApplication::ShowException(const UnicodeString& message)
{
    // Over the active window, else the main window once it is on screen; a report raised
    // while the main window is being shown stands on its own.
    QWidget* owner = QApplication::activeWindow();
    if (TForm* form = MainForm(); !owner && form && form->isVisible())
        owner = form;
    QMessageBox box(QMessageBox::Critical, vcl::ToQString(Title()), vcl::ToQString(message), QMessageBox::Ok, owner);
    box.exec();
}
