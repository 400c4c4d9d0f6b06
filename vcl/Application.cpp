#include "vcl/Application.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QResource>
#include <QTranslator>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

#include "rtl/Exceptions.h"
#include "rtl/FileDescriptor.h"
#include "vcl/Form.h"
#include "vcl/MemoAccessible.h"
#include "vcl/Panel.h"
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

// Standard error, held back while the application is made, until it is known whether a windowing
// platform started: what Qt and the libraries beneath it (libxcb, libwayland) write there then is
// written out afterwards as it came, or dropped for one line of the program's own when no display
// can be opened.
class HeldStandardError {
public:
    HeldStandardError() : held_(memfd_create("start-messages", MFD_CLOEXEC)), original_(fcntl(2, F_DUPFD_CLOEXEC, 3))
    {
        holding_ = held_.get() >= 0 && original_.get() >= 0 && ::dup2(held_.get(), 2) == 2;
    }
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;
    ~HeldStandardError()
    {
        if (!Release())
            return;
        char block[4096];
        ::lseek(held_.get(), 0, SEEK_SET);
        for (ssize_t got; (got = ::read(held_.get(), block, sizeof block)) > 0;)
            if (::write(2, block, static_cast<std::size_t>(got)) != got)
                break;
    }
    // Puts standard error back, leaving what was held unwritten; whether anything was held.
    bool Release()
    {
        std::fflush(stderr);
        const bool held = std::exchange(holding_, false);
        if (held)
            ::dup2(original_.get(), 2);
        return held;
    }

private:
    rtl::FileDescriptor held_;
    rtl::FileDescriptor original_;
    bool holding_ = false;
};

// The held standard error while the application is made, for the message handler, which Qt
// calls with nothing of the caller's.
HeldStandardError* startError = nullptr;

// Qt ends the process with an abort when no windowing platform starts, after its reasons and
// advice to reinstall. That end is said as it is instead, in one line, and the exit status is 1.
void SayPlatformFailure(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + u'\n'), stderr);
        return;
    }
    if (startError != nullptr)
        startError->Release();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "%s: cannot open the display (DISPLAY=%s, WAYLAND_DISPLAY=%s)\n",
        program_invocation_short_name, display != nullptr ? display : "", wayland != nullptr ? wayland : "");
    std::_Exit(1);
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv)
{
    HeldStandardError held;
    startError = &held;
    const QtMessageHandler previous = qInstallMessageHandler(SayPlatformFailure);
    auto qt = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    startError = nullptr;
    return qt;
}

// Qt's own words (the items of the edit boxes' context menus, the buttons Qt names) in the user's
// language, from Qt's translations, as any Qt program loads them. The window's own words, and its layout,
// are the program's: a right-to-left language does not mirror it.
std::unique_ptr<QTranslator> TranslatePlatform()
{
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

// How assistive technologies see the controls whose role or text Qt's own interfaces would get
// wrong: installed once, before any window, as Qt installs its own.
void InstallAccessibleFactories()
{
    QAccessible::installFactory(MemoAccessibleFactory);
    QAccessible::installFactory(PanelAccessibleFactory);
}

// Sets the program's icon once the first window has been drawn: the images add a quarter of a
// megabyte that the window system would otherwise take in before it shows the window.
class IconAfterFirstFrame : public QObject {
public:
    IconAfterFirstFrame() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued, so that the icon follows the frame that the expose draws.
            QMetaObject::invokeMethod(this, &UseMainIcon, Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

TApplication::TApplication(int& argc, char** argv) : qt_(MakeApplication(argc, argv)), translator_(TranslatePlatform())
{
    InstallAccessibleFactories();
    Application = this;
}

TApplication::~TApplication()
{
    while (!forms_.empty())
        forms_.pop_back();
    Application = nullptr;
}

void TApplication::Initialize()
{
    SubstituteSystemFonts();
    icon_ = std::make_unique<IconAfterFirstFrame>();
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
