// Forms, the application object and the Qt side of modal interaction.
#include <QAbstractButton>
#include "os/paths.h"
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <QWidget>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <unistd.h>
#include <vector>

#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/menus.h"

namespace {

// The top-level window behind a TForm; it turns Qt's window events into calls on the form. The
// form pointer is null until the TForm constructor sets it and null again once the form is
// destroyed, so each handler tests it. client has no such test and must be set before the first
// layout.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm* f) : form(f) {}
    TForm* form;
    QMenuBar* menuBar = nullptr;
    QWidget* client = nullptr;

    // Splits the window between menu bar and client area. With a window height of 240 and a bar of
    // 24, the client starts at 24 and is 216 high; a window lower than its bar gives a client of
    // height 0, not a negative one.
    void LayoutClient() {
        int top = menuBar ? menuBar->sizeHint().height() : 0;
        if (menuBar) menuBar->setGeometry(0, 0, width(), top);
        client->setGeometry(0, top, width(), std::max(0, height() - top));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        LayoutClient();
        if (form) form->WidgetResized(width(), height());
    }
    // The form's stored width and height are passed back unchanged, so a move reports a new
    // position only.
    void moveEvent(QMoveEvent*) override {
        // setGeometry() places the client area; x() would be the frame's corner.
        if (form) form->GeometryFromWidget(geometry().x(), geometry().y(), form->Width, form->Height);
    }
    void closeEvent(QCloseEvent* e) override {
        // The event is refused in every case, so Qt never closes the window itself. RequestClose
        // decides and hides the window if the form agrees.
        e->ignore();
        if (form) form->RequestClose();
    }
    void showEvent(QShowEvent*) override {
        if (form) form->WidgetShown();
    }
    void changeEvent(QEvent* e) override {
        // Qt sends this event on losing activation too; isActiveWindow() picks out the gain.
        if (e->type() == QEvent::ActivationChange && isActiveWindow() && form) form->WidgetActivated();
        if (e->type() == QEvent::WindowStateChange && form) {
            // Minimized is tested first because a window can carry both flags: a maximized form
            // that is then minimized counts as wsMinimized.
            TWindowState s = (windowState() & Qt::WindowMinimized)   ? wsMinimized
                             : (windowState() & Qt::WindowMaximized) ? wsMaximized
                                                                      : wsNormal;
            form->WindowState.Quiet(s);
        }
        QWidget::changeEvent(e);
    }
};

// A modal window cannot be minimised: hidden, it would leave every other
// window blocked with nothing to bring it back (some window managers offer a
// minimise button whatever the window asks). It is shown again at once.
class ModalsKeptShown : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::WindowStateChange) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow() || w->windowModality() == Qt::NonModal || !(w->windowState() & Qt::WindowMinimized))
            return false;
        QTimer::singleShot(0, w, [w] {
            if (w->windowModality() == Qt::NonModal || !(w->windowState() & Qt::WindowMinimized)) return;
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            w->raise();
            w->activateWindow();
        });
        return false;
    }
};

// While a modal window is up, the stay-on-top forms stand below it: a window
// that covers the one holding the input, and is itself blocked, leaves the
// operator stuck. They are on top again when the last modal window closes.
// Meanwhile no modal window can be minimised.
class ModalWindowUp {
public:
    explicit ModalWindowUp(QWidget* modal = nullptr) {
        if (depth_++ > 0) return;
        QCoreApplication::instance()->installEventFilter(KeptShown());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* fw = dynamic_cast<FormWidget*>(w);
            if (!fw || fw == modal || !fw->form || !fw->form->StayOnTop() || !fw->isVisible() || !fw->windowHandle()) continue;
            fw->windowHandle()->setFlags(fw->windowFlags() & ~Qt::WindowStaysOnTopHint);
            lowered_.push_back(fw);
        }
    }
    ~ModalWindowUp() {
        if (--depth_ > 0) return;
        QCoreApplication::instance()->removeEventFilter(KeptShown());
        for (const QPointer<QWidget>& w : lowered_)
            if (w && w->windowHandle()) w->windowHandle()->setFlags(w->windowFlags());
        lowered_.clear();
    }
    ModalWindowUp(const ModalWindowUp&) = delete;
    ModalWindowUp& operator=(const ModalWindowUp&) = delete;

private:
    static inline int depth_ = 0;
    static inline std::vector<QPointer<QWidget>> lowered_;
    // Never destroyed: it must outlive the application object.
    static ModalsKeptShown* KeptShown() {
        static auto* filter = new ModalsKeptShown;
        return filter;
    }
};

class QtSeam : public TModalSeam {
public:
    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        QMessageBox box;
        box.setWindowTitle(ToQ(caption));
        box.setText(ToQ(text));
        switch (flags & 0xF0) {
            case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
            case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
            case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
            case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
            default: box.setIcon(QMessageBox::NoIcon); break;
        }
        switch (flags & 0x0F) {
            case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
            case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
            default: box.setStandardButtons(QMessageBox::Ok); break;
        }
        ModalWindowUp up;
        switch (box.exec()) {
            case QMessageBox::Ok: return IDOK;
            case QMessageBox::Yes: return IDYES;
            case QMessageBox::No: return IDNO;
            default: return (flags & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
        }
    }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        MessageBox(text, caption, MB_OK);
    }
    void ShowException(const std::string& message, const std::string& caption) override {
        MessageBox(message, caption, MB_OK | MB_ICONSTOP);
    }
    int ShowModal(TForm& form) override {
        QWidget* w = form.Widget();
        ModalWindowUp up(w);
        w->setWindowModality(Qt::ApplicationModal);
        form.Show();
        QPointer<QWidget> guard(w);
        while (guard && form.ModalResult == mrNone && w->isVisible() && !Application->Terminated)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Qt drops a window from its modal list only when it hides as a modal
        // one; made non-modal while shown, it would block every window for good.
        if (guard) {
            w->hide();
            w->setWindowModality(Qt::NonModal);
        }
        return form.ModalResult;
    }
    bool ExecuteFileDialog(TOpenDialog& dialog) override {
        ModalWindowUp up;
        return ExecuteQtFileDialog(dialog);
    }
    bool ExecutePrintDialog(TPrintDialog& dialog) override {
        ModalWindowUp up;
        return ExecuteQtPrintDialog(dialog);
    }
    TMenuItem* Popup(TPopupMenu& menu, int x, int y) override {
        // The pop-up runs its chosen item itself, once, after the menu has
        // closed; the items' own trigger stays silent meanwhile.
        std::vector<std::unique_ptr<QSignalBlocker>> quiet;
        for (TMenuItem* item : menu.Items()) quiet.push_back(std::make_unique<QSignalBlocker>(item->Action()));
        QAction* a = menu.Menu()->exec(QPoint(x, y));
        quiet.clear();
        if (!a) return nullptr;
        for (TMenuItem* item : menu.Items())
            if (item->Action() == a) return item;
        return nullptr;
    }
};

QtSeam qtSeam;
TModalSeam* currentSeam = &qtSeam;

}  // namespace

TModalSeam& ModalSeam() { return *currentSeam; }

// Null brings back the Qt seam, so currentSeam is never null. The seam is not owned: it must stay
// alive until another one is set.
void SetModalSeam(TModalSeam* seam) { currentSeam = seam ? seam : &qtSeam; }

// ---------------------------------------------------------------- form

struct TForm::FormImpl {
    FormWidget* widget;
};

namespace {

// The client area. A double-click on it is the form's own only when it hits
// the bare background: one that a group box, a label or a disabled control
// passed up stays theirs.
class ClientArea : public QWidget {
public:
    explicit ClientArea(FormWidget* w) : QWidget(w), owner(w) {}
    FormWidget* owner;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Accepted whatever was hit, so Qt does not pass the double-click on to the form widget.
        e->accept();
        if (owner->form && e->button() == Qt::LeftButton && !childAt(e->position().toPoint())) owner->form->DblClick();
    }
};

}  // namespace

// Builds the window before the TForm body runs, because the base constructor already needs it. The
// form pointer is therefore filled in afterwards.
static FormWidget* NewFormWidget() {
    auto* w = new FormWidget(nullptr);
    w->client = new ClientArea(w);
    // A closed form can be shown again, so closing must not destroy its widget.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, NewFormWidget(), false), fimpl_(new FormImpl) {
    fimpl_->widget = static_cast<FormWidget*>(Widget());
    fimpl_->widget->form = this;
    Visible.Quiet(false);
    Visible.Bind([this](const bool& v) {
        if (v) Show();
        else if (Widget()) Widget()->hide();
    });
    WindowState.Bind([this](const TWindowState& s) {
        if (!Widget()) return;
        if (s == wsMinimized) Widget()->setWindowState(Widget()->windowState() | Qt::WindowMinimized);
        else if (s == wsMaximized) Widget()->setWindowState(Qt::WindowMaximized);
        else Widget()->setWindowState(Qt::WindowNoState);
    });
    auto flags = [this](const auto&) {
        Qt::WindowFlags f = Qt::Window;
        if (BorderStyle() == bsNone) f |= Qt::FramelessWindowHint;
        // A dialog border: title and close box only, and a fixed size.
        if (BorderStyle() == bsDialog)
            f = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (StayOnTop()) f |= Qt::WindowStaysOnTopHint;
        bool vis = Widget()->isVisible();
        Widget()->setWindowFlags(f);
        if (vis) Widget()->show();
    };
    BorderStyle.Bind(flags);
    StayOnTop.Bind(flags);
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
    // Events that still reach the widget after this find no form and do nothing with it.
    if (fimpl_->widget) fimpl_->widget->form = nullptr;
}

QWidget* TForm::ClientWidget() const { return fimpl_->widget->client; }

// Must use the same height as LayoutClient, or positions measured from the client area drift from
// where it really lies.
int TForm::ClientTop() const {
    auto* w = fimpl_->widget;
    return w->menuBar ? w->menuBar->sizeHint().height() : 0;
}

// Replaces the contents of the bar, which is created at the first call and then reused. The client
// area changes height, so the layout and the alignment of the controls follow.
void TForm::SetMenu(TMainMenu* m) {
    menu_ = m;
    auto* w = fimpl_->widget;
    if (!w->menuBar) w->menuBar = new QMenuBar(w);
    w->menuBar->clear();
    m->AttachTo(w->menuBar);
    w->menuBar->show();
    w->LayoutClient();
    Realign();
}

void TForm::ApplyGeometry() {
    auto* w = fimpl_->widget;
    if (BorderStyle() == bsDialog || BorderStyle() == bsNone) w->setFixedSize(std::max(0, Width()), std::max(0, Height()));
    else {
        // A fixed size left by an earlier border style would still limit setGeometry, so the
        // limits are lifted first.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    w->setGeometry(Left, Top, std::max(1, Width()), std::max(1, Height()));
    w->LayoutClient();
}

void TForm::CaptionChanged(const std::string& c) { Widget()->setWindowTitle(ToQ(c)); }

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

// Turns Position into coordinates. A form 320 wide on a screen 1024 wide gets Left (1024 - 320) /
// 2 = 352. Other positions keep Left and Top as they stand.
void TForm::PlaceOnFirstShow() {
    int l = Left, t = Top;
    switch (Position()) {
        case poScreenCenter:
            l = (Screen->Width() - Width) / 2;
            t = (Screen->Height() - Height) / 2;
            break;
        case poMainFormCenter:
        case poOwnerFormCenter: {
            TForm* o = dynamic_cast<TForm*>(Owner());
            // An owner that is no form is replaced by the main form. With no main form, or when
            // this form is the main form, the screen is the reference instead.
            if (Position() == poMainFormCenter || !o) o = Application->MainForm;
            if (o && o != this) {
                l = o->Left + (o->Width - Width) / 2;
                t = o->Top + (o->Height - Height) / 2;
            } else {
                l = (Screen->Width() - Width) / 2;
                t = (Screen->Height() - Height) / 2;
            }
            break;
        }
        default: break;
    }
    // While this is set, WidgetResized ignores the window. ApplyGeometry then moves it once both
    // coordinates are stored.
    inGeometry_ = true;
    Left = l;
    Top = t;
    inGeometry_ = false;
    ApplyGeometry();
}

void TForm::Show() {
    // Owner-centred dialogs are placed at every showing; screen-centred forms once.
    if (!shownOnce_ || Position() == poOwnerFormCenter || Position() == poMainFormCenter) PlaceOnFirstShow();
    shownOnce_ = true;
    Visible.Quiet(true);
    // Cleared at each showing, so that OnActivate runs again once the window becomes active.
    activated_ = false;
    ApplyTabOrder();
    // For a hidden window this leads to WidgetShown and so to OnShow before the focus is chosen
    // below; a focus set by that handler is kept.
    Widget()->show();
    // The focus starts on the first control of the keyboard order.
    if (!Widget()->focusWidget())
        if (TWinControl* c = FirstTabStop()) c->Widget()->setFocus(Qt::ActiveWindowFocusReason);
    Widget()->raise();
    Widget()->activateWindow();
}

void TForm::WidgetShown() {
    if (OnShow) Dispatch([this] { OnShow(this); });
    // Showing a window sizes it anew, so OnResize runs as it does at every size change.
    notifiedW_ = notifiedH_ = -1;
    // The -1 values match no real size, so the comparison in NotifyResize lets this call through.
    NotifyResize();
}

void TForm::WidgetActivated() {
    if (activated_) return;
    // Set before the handler runs: a dialog opened there takes the activation away and gives it
    // back, which must not run OnActivate a second time.
    activated_ = true;
    if (OnActivate) Dispatch([this] { OnActivate(this); });
}

// The path for a size change that comes from the window: the size is recorded, not applied to the
// window again.
void TForm::WidgetResized(int w, int h) {
    if (inGeometry_) return;
    Width.Quiet(w);
    Height.Quiet(h);
    NotifyResize();
}

// The path for a change made by the program. Moving the window may also bring a resize event, and
// NotifyResize then drops the repeated size.
void TForm::BoundsChanged() {
    ApplyGeometry();
    NotifyResize();
}

// OnResize runs for every change of size, by the operator or by the program.
void TForm::NotifyResize() {
    if (Width == notifiedW_ && Height == notifiedH_) return;
    // Recorded before Realign and the handler, so a nested call with the same size returns at once
    // instead of recursing.
    notifiedW_ = Width;
    notifiedH_ = Height;
    Realign();
    if (OnResize) Dispatch([this] { OnResize(this); });
}

void TForm::ShowNormalOnTop() {
    QWidget* w = Widget();
    w->showNormal();
    w->raise();
    w->activateWindow();
    Visible.Quiet(true);
    WindowState.Quiet(wsNormal);
}

bool TForm::Showing() const { return Widget() && Widget()->isVisible(); }

// Asks OnClose, then hides or minimizes the form. It returns false when the form stays as it was,
// because the handler chose caNone or raised an Exception.
bool TForm::RequestClose() {
    TCloseAction action = caHide;
    if (OnClose) {
        bool ok = true;
        try {
            OnClose(this, action);
        } catch (const Exception& e) {
            Application->ShowException(e);
            ok = false;
        }
        if (!ok) return false;
    }
    if (action == caNone) return false;
    if (action == caMinimize) {
        WindowState = wsMinimized;
        return true;
    }
    // A result already chosen is kept; closing without one counts as cancel. closedInModal_ tells
    // ShowModal that OnClose has run, so it is not run twice.
    if (inModal_ && ModalResult == mrNone) ModalResult.Quiet(mrCancel);
    if (inModal_) closedInModal_ = true;
    Visible.Quiet(false);
    Widget()->hide();
    if (Application->MainForm == this) Application->Terminate();
    return true;
}

void TForm::Close() { RequestClose(); }

int TForm::ShowModal() {
    // A result left from an earlier showing would end the modal loop at once.
    ModalResult.Quiet(mrNone);
    inModal_ = true;
    closedInModal_ = false;
    int r = ModalSeam().ShowModal(*this);
    // A modal result ends the form as closing it does: its close handler runs.
    if (!closedInModal_ && OnClose) {
        TCloseAction action = caHide;
        Dispatch([&] { OnClose(this, action); });
    }
    inModal_ = false;
    // Still visible when a modal result ended the loop; after RequestClose the form is already
    // hidden.
    if (Visible()) {
        Visible.Quiet(false);
        Widget()->hide();
    }
    return r;
}

// ---------------------------------------------------------------- application

static TApplication theApplication;
TApplication* Application = &theApplication;
static TScreen theScreen;
TScreen* Screen = &theScreen;

TApplication::TApplication() : TComponent(nullptr) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) ExeName = os::KeepPath(std::string(buf, static_cast<size_t>(n)));
}

TApplication::~TApplication() = default;

namespace {

// Qt's own texts (file and print dialogs, standard buttons) in the desktop's
// language, where Qt has a translation for it.
void LoadQtTranslations() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QLocale::system(), "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else delete qt;
}

bool inRun = false;

// Qt ends the process from inside the event loop when the display goes away.
// The windows cannot be torn down after that, so the process ends at once.
void EndInsideRun() {
    if (!inRun) return;
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

void TApplication::Initialize() {
    if (!QApplication::instance()) {
        // The program's own name, which the desktop shows as its window class.
        static int argc = 1;
        static char* argv[] = {program_invocation_name, nullptr};
        new QApplication(argc, argv);
    }
    LoadQtTranslations();
    Terminated = false;
    MainForm = nullptr;
}

void TApplication::Run() {
    static const bool endHooked = std::atexit(EndInsideRun) == 0;
    (void)endHooked;
    struct InRun {
        InRun() { inRun = true; }
        ~InRun() { inRun = false; }
    } running;
    if (MainForm && !Terminated) MainForm->Show();
    while (!Terminated) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Shutdown() {
    MainForm = nullptr;
    DestroyComponents();
}

// The event loops sleep until something arrives. The posted event wakes them, so that they see
// Terminated now and not at the next user action.
void TApplication::Terminate() { Terminated = true; QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User)); }

void TApplication::ProcessMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

class InputSink : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease: return true;
            default: return false;
        }
    }
};

}  // namespace

void TApplication::DiscardInput() {
    InputSink sink;
    QCoreApplication::instance()->installEventFilter(&sink);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&sink);
}

// Waits for the next event, at most about ms milliseconds: the timer supplies an event if no other
// comes first.
void TApplication::WaitMessages(int ms) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::max(0, ms));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    return ModalSeam().MessageBox(text, caption, flags);
}

void TApplication::ShowException(const Exception& e) { ModalSeam().ShowException(e.Message(), Title); }

void ShowMessage(const std::string& text) { ModalSeam().ShowMessage(text, Application->Title); }

int TScreen::Width() const {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen, sizes fall back to 1024 x 768, so centring still has numbers to work with.
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}
