#include "vcl/controls.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QValidator>
#include <QWidget>
#include <climits>
#include <unistd.h>

#include "os/sjis.h"
#include "vcl/menus.h"

// ---------------------------------------------------------------- text

std::string ToSjis(const QString& s) { return os::SjisFromUtf8(s.toStdString()); }

QString ToQ(const std::string& sjis) { return QString::fromStdString(os::Utf8FromSjis(sjis)); }

namespace {

bool IsLineBreak(QChar c) { return c == '\n' || c == '\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; }

class AnsiLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        if (!programSet && !IsListItem(input)) {
            // What the operator entered is what differs from the text before;
            // of a pasted text with line breaks only its first line stays.
            qsizetype same = std::min(last.size(), input.size()), pre = 0, suf = 0;
            while (pre < same && last[pre] == input[pre]) ++pre;
            while (suf < same - pre && last[last.size() - 1 - suf] == input[input.size() - 1 - suf]) ++suf;
            const qsizetype end = input.size() - suf;
            for (qsizetype i = pre; i < end; ++i) {
                if (!IsLineBreak(input[i])) continue;
                input.remove(i, end - i);
                if (pos >= end) pos -= static_cast<int>(end - i);
                else if (pos > i) pos = static_cast<int>(i);
                break;
            }
            QString held = ToQ(ToSjis(input));
            if (held != input) {
                pos = static_cast<int>(ToQ(ToSjis(input.left(pos))).size());
                input = held;
            }
        }
        last = input;
        return Acceptable;
    }
    bool programSet = false;

private:
    // An item chosen from a combo box's list is the program's text.
    bool IsListItem(const QString& s) const {
        auto* combo = parent() ? qobject_cast<QComboBox*>(parent()->parent()) : nullptr;
        return combo && combo->findText(s, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    }
    mutable QString last;
};

}  // namespace

void KeepAnsiLine(QLineEdit* edit) { edit->setValidator(new AnsiLineValidator(edit)); }

void SetTextAsProgram(QLineEdit* edit, const std::function<void()>& set) {
    auto* v = edit ? const_cast<AnsiLineValidator*>(dynamic_cast<const AnsiLineValidator*>(edit->validator())) : nullptr;
    if (v) v->programSet = true;
    try {
        set();
    } catch (...) {
        if (v) v->programSet = false;
        throw;
    }
    if (v) v->programSet = false;
}

// ---------------------------------------------------------------- dispatch

void Dispatch(const std::function<void()>& handler) {
    // Exceptions must not travel through Qt's event loop, so the last catch takes even types that
    // carry no message.
    try {
        handler();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (const std::exception& e) {
        Application->ShowException(Exception(e.what()));
    } catch (...) {
        Application->ShowException(Exception(""));
    }
}

// ---------------------------------------------------------------- control

namespace {

QColor ToQColor(TColor c) {
    // The top bit marks a system colour, taken from the application palette. Other values hold red
    // in the lowest byte, so clBlue, 0xFF0000, becomes QColor(0, 0, 255).
    if (c & 0x80000000u) {
        QPalette p = QApplication::palette();
        switch (c) {
            case clBtnFace: return p.color(QPalette::Button);
            case clWindow: return p.color(QPalette::Base);
            default: return p.color(QPalette::WindowText);
        }
    }
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Forwards the widget's double-clicks to the control.
class ControlFilter : public QObject {
public:
    explicit ControlFilter(TControl* c) : control_(c) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick && o == control_->Widget()) {
            control_->DblClick();
        }
        // False lets the widget handle the double-click itself as well.
        return false;
    }

private:
    TControl* control_;
};

struct Family {
    QString name;
    bool bold = false;  // a heavy face stands in through the bold of a lighter one
    int stretch = 100;  // percent of the normal width
};

Family FontFamily(const std::string& name) {
    if (name == kFontPGothic) return {"IPAPGothic"};
    if (name == kFontGothic) return {"IPAGothic"};
    // Impact, a heavy narrow face, is seldom installed on Linux; DejaVu comes
    // with the font configuration, and its condensed bold drawn narrower
    // still gives texts about Impact's width.
    if (name == "Impact" && !QFontDatabase::hasFamily("Impact")) return {"DejaVu Sans Condensed", true, 60};
    return {ToQ(name)};
}

}  // namespace

QFont QtFont(const TFont& f, int pixelSize) {
    Family family = FontFamily(f.Name);
    QFont qf(family.name);
    if (family.stretch != 100) qf.setStretch(family.stretch);
    // Qt refuses a pixel size of zero or less.
    qf.setPixelSize(std::max(1, pixelSize));
    qf.setBold((f.Style & fsBold) || family.bold);
    qf.setItalic(f.Style & fsItalic);
    qf.setUnderline(f.Style & fsUnderline);
    return qf;
}

struct TControl::Impl {
    QPointer<QWidget> widget;
    std::unique_ptr<ControlFilter> filter;
    bool refocus = false;           // the control had the focus when it was disabled
    QPointer<QWidget> focusWentTo;  // and Qt passed it on to this one
};

TControl::TControl(TComponent* AOwner, QWidget* widget, bool autoParent) : TComponent(AOwner), impl_(new Impl) {
    impl_->widget = widget;
    impl_->filter.reset(new ControlFilter(this));
    widget->installEventFilter(impl_->filter.get());
    Left.Quiet(widget->x());
    Top.Quiet(widget->y());
    Width.Quiet(widget->width());
    Height.Quiet(widget->height());
    auto bounds = [this](const int&) {
        if (!inGeometry_) BoundsChanged();
    };
    Left.Bind(bounds);
    Top.Bind(bounds);
    Width.Bind(bounds);
    Height.Bind(bounds);
    Visible.Bind([this](const bool& v) {
        if (Widget()) Widget()->setVisible(v);
        if (parent_ && Align() != alNone) parent_->Realign();
    });
    // Qt passes the focus on from a control that is disabled; the control
    // takes it back when enabled again, unless it has gone elsewhere since.
    Enabled.Bind([this](const bool& e) {
        QWidget* w = Widget();
        if (!w) return;
        bool hadFocus = !e && w->window()->focusWidget() == w;
        w->setEnabled(e);
        if (hadFocus) impl_->refocus = true, impl_->focusWentTo = w->window()->focusWidget();
        if (e && impl_->refocus) {
            if (w->window()->focusWidget() == impl_->focusWentTo) w->setFocus(Qt::OtherFocusReason);
            impl_->refocus = false;
        }
    });
    Align.Bind([this](const TAlign& a) {
        if (!parent_) return;
        auto& order = parent_->alignOrder_;
        order.erase(std::remove(order.begin(), order.end(), this), order.end());
        if (a != alNone) order.push_back(this);
        parent_->Realign();
    });
    Anchors.Bind([this](const TAnchors&) { RecordAnchorGaps(); });
    Caption.Bind([this](const std::string& c) { CaptionChanged(c); });
    Hint.Bind([this](const std::string& h) {
        if (Widget()) Widget()->setToolTip(ToQ(h));
    });
    if (autoParent)
        if (auto* p = dynamic_cast<TWinControl*>(AOwner)) SetParent(p);
    SetFont(font_);
}

TControl::~TControl() {
    if (parent_) {
        auto& c = parent_->controls_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
        auto& o = parent_->alignOrder_;
        o.erase(std::remove(o.begin(), o.end(), this), o.end());
    }
    if (impl_->widget) {
        impl_->widget->removeEventFilter(impl_->filter.get());
        delete impl_->widget.data();
    }
}

QWidget* TControl::Widget() const { return impl_->widget.data(); }

void TControl::SetParent(TWinControl* p) {
    if (parent_ == p) return;
    if (parent_) {
        auto& c = parent_->controls_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parent_ = p;
    if (p) {
        p->controls_.push_back(this);
        Widget()->setParent(p->ClientWidget());
        // Qt hides a widget whose parent changes, so the Visible property is applied again.
        Widget()->setVisible(Visible());
        // The parent's font replaces the control's own; a different one must be set after the
        // parent.
        SetFont(p->Font());
        RecordAnchorGaps();
    }
}

// Writes the four values with the bindings held off, then runs BoundsChanged once; otherwise the
// new Left would already be laid out against the old Width.
void TControl::SetBounds(int l, int t, int w, int h) {
    inGeometry_ = true;
    Left = l;
    Top = t;
    Width = w;
    Height = h;
    inGeometry_ = false;
    BoundsChanged();
}

void TControl::SetFont(const TFont& f) {
    font_ = f;
    if (!Widget()) return;
    Widget()->setFont(QtFont(f, f.Height < 0 ? -f.Height : f.Height));
    if (f.Color != clWindowText) {
        // A disabled control keeps the system's grey, whatever its font's colour.
        QPalette p = Widget()->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                p.setColor(g, r, ToQColor(f.Color));
        Widget()->setPalette(p);
    }
}

void TControl::SetColor(TColor c) {
    if (!Widget()) return;
    QPalette p = Widget()->palette();
    p.setColor(QPalette::Window, ToQColor(c));
    // These widgets paint their field with the Base role, not with Window.
    if (qobject_cast<QAbstractScrollArea*>(Widget()) || Widget()->inherits("QLineEdit")) p.setColor(QPalette::Base, ToQColor(c));
    Widget()->setPalette(p);
    Widget()->setAutoFillBackground(true);
}

void TControl::SetFocus() {
    if (Widget()) Widget()->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const { return Widget() && Widget()->hasFocus(); }

void TControl::Click() {
    if (OnClick) Dispatch([this] { OnClick(this); });
}

void TControl::DblClick() {
    if (OnDblClick) Dispatch([this] { OnDblClick(this); });
}

void TControl::BoundsChanged() {
    ApplyGeometry();
    RecordAnchorGaps();
    if (parent_ && Align() != alNone) parent_->Realign();
}

void TControl::ApplyGeometry() {
    // Anchors can give a negative size in a small parent; the widget then gets zero while the
    // property keeps the computed value.
    if (Widget()) Widget()->setGeometry(Left, Top, std::max(0, Width()), std::max(0, Height()));
}

// Stores the distances to the parent's right and bottom client edges, which Realign later holds
// constant. Left 300 and Width 80 in a client width of 400 give a rightGap_ of 20.
void TControl::RecordAnchorGaps() {
    if (!parent_) return;
    rightGap_ = parent_->ClientWidth() - (Left + Width);
    bottomGap_ = parent_->ClientHeight() - (Top + Height);
}

// Quiet skips the bindings, so a size that came from the widget is not sent back to it. Nothing is
// laid out here either; that is left to the caller.
void TControl::GeometryFromWidget(int l, int t, int w, int h) {
    Left.Quiet(l);
    Top.Quiet(t);
    Width.Quiet(w);
    Height.Quiet(h);
}

// ---------------------------------------------------------------- win control

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget, bool autoParent)
    : TControl(AOwner, widget, autoParent) {
    // A new control comes last in its parent's keyboard order.
    if (parent_) TabOrder.Quiet(static_cast<int>(parent_->TabList().size()) - 1);
    // Only click focus and policies that include Tab are switched; a widget that takes no focus at
    // all stays that way.
    TabStop.Bind([this](const bool& on) {
        if (!Widget()) return;
        Qt::FocusPolicy policy = Widget()->focusPolicy();
        if (on && policy == Qt::ClickFocus) Widget()->setFocusPolicy(Qt::StrongFocus);
        if (!on && (policy & Qt::TabFocus)) Widget()->setFocusPolicy(Qt::ClickFocus);
    });
    // The control is taken out of the sorted list, put back at the clamped place, and the siblings
    // are renumbered through Quiet, which keeps this binding from running again. With A, B, C at
    // 0, 1, 2, setting C to 0 gives C, A, B; setting A to 99 instead makes it last, and it reads
    // back as 2. The Qt order is then rebuilt from the topmost parent.
    TabOrder.Bind([this](const int& v) {
        if (!parent_) return;
        std::vector<TWinControl*> order = parent_->TabList();
        order.erase(std::remove(order.begin(), order.end(), this), order.end());
        size_t at = static_cast<size_t>(std::clamp(v, 0, static_cast<int>(order.size())));
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), this);
        for (size_t i = 0; i < order.size(); ++i) order[i]->TabOrder.Quiet(static_cast<int>(i));
        TWinControl* top = this;
        while (top->parent_) top = top->parent_;
        top->ApplyTabOrder();
    });
}

std::vector<TWinControl*> TWinControl::TabList() const {
    std::vector<TWinControl*> list;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) list.push_back(w);
    // Equal numbers keep the order in which the controls joined the parent.
    std::stable_sort(list.begin(), list.end(), [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return list;
}

namespace {

bool TakesTabFocus(QWidget* w) {
    // A focus proxy receives the focus in the widget's place, so its policy decides.
    QWidget* target = w->focusProxy() ? w->focusProxy() : w;
    return (target->focusPolicy() & Qt::TabFocus) != 0;
}

void CollectTabOrder(const TWinControl* parent, std::vector<TWinControl*>& out) {
    for (TWinControl* c : parent->TabList()) {
        if (c->Widget() && TakesTabFocus(c->Widget())) out.push_back(c);
        // Children are visited even when their parent takes no Tab focus itself.
        CollectTabOrder(c, out);
    }
}

}  // namespace

void TWinControl::ApplyTabOrder() {
    std::vector<TWinControl*> order;
    CollectTabOrder(this, order);
    // Each call puts the second widget right after the first, so the pairs are linked from the
    // front.
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->Widget(), order[i]->Widget());
}

TWinControl* TWinControl::FirstTabStop() const {
    std::vector<TWinControl*> order;
    CollectTabOrder(this, order);
    for (TWinControl* c : order) {
        bool usable = true;
        // One hidden or disabled ancestor below this control rules a candidate out. The properties
        // are read, not the widgets, since Qt reports widgets as invisible until their window is
        // shown.
        for (const TControl* p = c; p && p != this; p = p->Parent())
            if (!p->Visible() || !p->Enabled()) usable = false;
        if (usable) return c;
    }
    return nullptr;
}

// The owned controls go while this control is still whole, since their
// destructors take themselves out of its lists.
TWinControl::~TWinControl() {
    DestroyComponents();
    // Controls still listed here have another owner and outlive this one; without the reset their
    // destructors would reach into freed lists.
    for (TControl* c : controls_) c->parent_ = nullptr;
}

QWidget* TWinControl::ClientWidget() const { return Widget(); }

int TWinControl::ClientWidth() const { return Width; }

int TWinControl::ClientHeight() const { return Height - ClientTop(); }

void TWinControl::SetClientSize(int w, int h) {
    inGeometry_ = true;
    Width = w;
    // ClientHeight subtracts ClientTop, so it is added here to make the client area h high.
    Height = h + ClientTop();
    inGeometry_ = false;
    BoundsChanged();
}

void TWinControl::BoundsChanged() {
    TControl::BoundsChanged();
    Realign();
}

// Aligned children take their strips in a fixed order of sides, whatever order they were aligned
// in. In a client area of 400 by 300, a top control 40 high and a left one 100 wide leave an
// alClient control at 100, 40 with a size of 300 by 260. Unaligned children with a right or bottom
// anchor follow, hidden ones included.
void TWinControl::Realign() {
    int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
    auto place = [](TControl* c, int x, int y, int w, int h) {
        c->inGeometry_ = true;
        // Compared before the values are written, so that a child's own children are laid out
        // again only when it moved or changed size.
        bool changed = c->Left != x || c->Top != y || c->Width != w || c->Height != h;
        c->Left = x;
        c->Top = y;
        c->Width = w;
        c->Height = h;
        c->inGeometry_ = false;
        c->ApplyGeometry();
        if (changed)
            if (auto* w2 = dynamic_cast<TWinControl*>(c)) w2->Realign();
    };
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : alignOrder_) {
            if (c->Align() != pass || !c->Visible()) continue;
            switch (pass) {
                case alTop: place(c, l, t, r - l, c->Height); t += c->Height; break;
                case alBottom: place(c, l, b - c->Height, r - l, c->Height); b -= c->Height; break;
                case alLeft: place(c, l, t, c->Width, b - t); l += c->Width; break;
                case alRight: place(c, r - c->Width, t, c->Width, b - t); r -= c->Width; break;
                case alClient: place(c, l, t, r - l, b - t); break;
                default: break;
            }
        }
    }
    for (TControl* c : controls_) {
        if (c->Align() != alNone) continue;
        int a = c->Anchors();
        if (!(a & (akRight | akBottom))) continue;
        int x = c->Left, y = c->Top, w = c->Width, h = c->Height;
        if (a & akRight) {
            // Held on both sides the control stretches, held on the right alone it moves. With a
            // rightGap_ of 20 and a client width grown to 500, a control at 300 and 80 wide
            // becomes 180 wide, or moves to 400.
            if (a & akLeft) w = ClientWidth() - c->rightGap_ - x;
            else x = ClientWidth() - c->rightGap_ - w;
        }
        if (a & akBottom) {
            if (a & akTop) h = ClientHeight() - c->bottomGap_ - y;
            else y = ClientHeight() - c->bottomGap_ - h;
        }
        // The recorded gaps stay the reference across resizes, so they are put back whatever the
        // move does to them.
        int rg = c->rightGap_, bg = c->bottomGap_;
        place(c, x, y, w, h);
        c->rightGap_ = rg;
        c->bottomGap_ = bg;
    }
}
