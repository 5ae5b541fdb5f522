/*
 * Edits text at its end while this control is the one selected in UiInput, and reports edits and
 * the end of editing through callbacks. OnFrame routes presses, settles focus, then applies typed
 * text and Backspace; OnLateFrame copies the result to the labels. The wasFocused_ flag marks an
 * open edit, so EndEdit reports it once whether it ends by a press elsewhere, Enter, Blur or
 * disabling.
 */
#include "engine/ui/TextInput.h"

#include "engine/input/Input.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {

// Keeps what can go in one line of a name: control characters (tabs, line breaks, escapes a
// keyboard or a paste may bring) are dropped.
std::string Printable(std::string_view typed) {
    std::string out;
    for (size_t pos = 0; pos < typed.size();) {
        const size_t start = pos;
        const char32_t cp = utf8::Next(typed, pos);
        if (cp < 0x20 || cp == 0x7F) continue;
        // A real U+FFFD takes three bytes, so reading one from a single byte means that byte was
        // malformed; the encoded replacement is stored instead of the byte itself.
        if (cp == utf8::kReplacement && pos - start == 1)
            utf8::Append(out, cp);
        else
            out.append(typed.substr(start, pos - start));
    }
    return out;
}

std::string CutToLimit(std::string value, int limit) {
    if (limit > 0) value.resize(utf8::OffsetOf(value, static_cast<size_t>(limit)));
    return value;
}

}  // namespace

bool TextInput::IsFocused() const {
    return UiInput::Selected() == this;
}

void TextInput::Focus() {
    UiInput::SetSelected(this);
}

void TextInput::Blur() {
    if (IsFocused()) UiInput::SetSelected(nullptr);
    EndEdit();
}

void TextInput::SetText(std::string value, bool notify) {
    value = CutToLimit(utf8::Repaired(value), characterLimit);
    if (value == text) return;
    text = std::move(value);
    if (notify) Changed();
}

void TextInput::Changed() {
    const auto callbacks = onValueChanged;
    for (const auto& callback : callbacks)
        if (callback) callback(text);
}

void TextInput::EndEdit() {
    if (!wasFocused_) return;
    // Cleared before the callbacks run, so one that calls Blur does not report the same end twice.
    wasFocused_ = false;
    const auto callbacks = onEndEdit;
    for (const auto& callback : callbacks)
        if (callback) callback(text);
}

void TextInput::OnFrame() {
    // Focus comes from this frame's presses, so they are routed first.
    UiInput::Update();
    const bool focused = IsFocused() && IsInteractable();
    if (!focused) {
        EndEdit();
        return;
    }
    wasFocused_ = true;
    if (readOnly) return;

    bool edited = false;
    const std::string typed = Printable(Input::TypedText());
    if (!typed.empty()) {
        const std::string before = text;
        text = CutToLimit(text + typed, characterLimit);
        // When the text is already at the limit the typed part is cut off again, and no edit is
        // reported.
        edited = text != before;
    }
    // For "aé" (bytes 61 C3 A9) the cut steps back from A9 to C3, leaving "a".
    if (Input::GetKeyDown(Key::Backspace) && !text.empty()) {
        // Back to the start of the last code point, not just its last byte.
        size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
        edited = true;
    }
    // Typing and Backspace within one frame share a single report.
    if (edited) Changed();
    if (Input::GetKeyDown(Key::Enter)) Blur();
}

void TextInput::OnLateFrame() {
    Control::OnLateFrame();
    ShowText();
}

void TextInput::OnDisable() {
    Control::OnDisable();
    if (IsFocused()) UiInput::SetSelected(nullptr);
    EndEdit();
}

void TextInput::ShowText() {
    const bool caret = IsFocused() && !readOnly && IsInteractable();
    if (Label* label = textLabel.Get()) {
        label->richText = false;
        label->text = caret ? text + kCaret : text;
    }
    if (Label* hint = placeholder.Get()) hint->SetEnabled(text.empty() && !caret);
}

}  // namespace engine
