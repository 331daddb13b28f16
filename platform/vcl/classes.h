// Base classes of the component layer: properties, components, string lists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/sysutils.h"

// A published property: holds the value the program reads; assigning runs the
// binding that pushes it to the widget. Values that change in the widget come
// back through Quiet() so that reading never asks Qt.
template <class T>
class Prop {
public:
    using Setter = std::function<void(const T&)>;
    Prop() = default;
    explicit Prop(T v) : v_(std::move(v)) {}
    Prop(const Prop&) = delete;
    Prop& operator=(const T& v) {
        v_ = v;
        if (set_) set_(v_);
        return *this;
    }
    Prop& operator=(const Prop& o) { return *this = o.v_; }
    operator const T&() const { return v_; }
    const T& operator()() const { return v_; }
    void Bind(Setter s) { set_ = std::move(s); }
    void Quiet(const T& v) { v_ = v; }

private:
    T v_{};
    Setter set_;
};

using StrProp = Prop<std::string>;
inline std::string operator+(const StrProp& a, const std::string& b) { return a() + b; }
inline std::string operator+(const std::string& a, const StrProp& b) { return a + b(); }
inline std::string operator+(const StrProp& a, const char* b) { return a() + b; }
inline std::string operator+(const char* a, const StrProp& b) { return a + b(); }
inline bool operator==(const StrProp& a, const std::string& b) { return a() == b; }
inline bool operator==(const StrProp& a, const char* b) { return a() == b; }

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Owns the components created with it as owner and frees them with itself.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    std::string Name;
    Prop<int> Tag;

protected:
    // Frees the owned components now, last-created first.
    void DestroyComponents();

private:
    void RemoveComponent(TComponent* c);
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

// A list of Shift-JIS lines. Subclasses mirror changes into a widget.
class TStrings {
public:
    virtual ~TStrings() = default;
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
    const std::string& Strings(int i) const { return (*this)[i]; }
    virtual int Add(const std::string& s);
    virtual void Clear();
    virtual void Delete(int i);
    virtual void Put(int i, const std::string& s);
    virtual void Assign(const std::vector<std::string>& lines);
    // Takes the lines as they are shown (the widget changed them), without mirroring back.
    void Quiet(const std::vector<std::string>& lines) { items_ = lines; }
    int IndexOf(const std::string& s) const;
    const std::vector<std::string>& Items() const { return items_; }
    // The lines joined with CR LF after each, as the component library's Text.
    std::string Text() const;
    // Reads a text file's lines (CR LF or LF); raises EFOpenError when unreadable.
    void LoadFromFile(const std::string& fileName);

protected:
    virtual void Changed() {}
    std::vector<std::string> items_;
};

class TStringList : public TStrings {};

// A rectangle of pixels, right and bottom outside it.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// The whole of a file; raises EFOpenError naming the file and the system's reason.
std::string LoadFileBytes(const std::string& fileName);
