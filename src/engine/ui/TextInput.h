#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Ref.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"

namespace engine {

/// A one-field text entry (nicknames, feedback). A press on it gives it focus; while focused it
/// takes Input::TypedText() and Backspace; Enter, or a press anywhere else, ends the edit. The
/// text is shown raw (rich text off) in `textLabel`, with a caret while focused.
class TextInput : public Control {
public:
    /// UTF-8.
    std::string text;
    /// Longest text in characters (code points); 0 has no limit.
    int characterLimit = 0;
    /// Focusable but not editable.
    bool readOnly = false;
    /// Shows the text.
    Ref<Label> textLabel;
    /// Shown (enabled) while the text is empty: "Digite seu nome".
    Ref<Label> placeholder;
    ENGINE_FIELDS(TextInput, text, characterLimit, readOnly, textLabel, placeholder)

    /// After every edit, with the new text.
    std::vector<std::function<void(const std::string&)>> onValueChanged;
    /// When focus leaves after being given, with the final text.
    std::vector<std::function<void(const std::string&)>> onEndEdit;

    /// What the caret looks like at the end of the text while focused.
    static constexpr const char* kCaret = "|";

    bool IsFocused() const;
    void Focus();
    /// Ends the edit (onEndEdit runs) if focused.
    void Blur();
    /// Replaces the text, cut to characterLimit; `notify` false leaves onValueChanged out.
    void SetText(std::string value, bool notify = true);

protected:
    void OnFrame() override;
    void OnLateFrame() override;
    void OnDisable() override;

private:
    void EndEdit();
    void Changed();
    void ShowText();

    bool wasFocused_ = false;
};

}  // namespace engine
