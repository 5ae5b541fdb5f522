#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Label;
}

namespace korvex {

/// One letter of a marked-up text, animated around where it was placed. On an interface box
/// it moves the box's anchored position instead of its transform.
class SingleLetter : public engine::Component {
public:
    engine::Vec3 originalPosition;
    engine::Color color;
    float size = 1;
    bool wobble = false;
    bool wave = false;
    /// Units per letter unit: the motion is tuned for letters about one unit tall, so canvas
    /// letters (tens of units) scale it up here.
    float motionScale = 1;
    ENGINE_FIELDS(SingleLetter, color, size, wobble, wave, motionScale)

    /// The label drawing the letter (on the same object), when there is one.
    engine::Label* textMesh() const;

protected:
    void OnStart() override;
    void OnFrame() override;
};

/// Types a rich-text label's text out letter by letter; tags stay whole, only visible
/// characters count.
class ScrollableText : public engine::Component {
public:
    float timeInterval = 0.1f;
    std::vector<std::function<void()>> onNextText;
    std::vector<std::function<void()>> onFinishText;
    ENGINE_FIELDS(ScrollableText, timeInterval)
    ENGINE_METHODS(ScrollableText, ResetText, SkipText)

    std::string originalText;
    float timer = 0;
    int textIndex = 0;
    bool textFinished = false;

    void ResetText();
    void SkipText();
    /// Starts typing a new text from its first letter.
    void SetText(std::string text);
    /// Visible characters of the text.
    int TextLength() const;
    engine::Label* textMesh() const { return textMesh_; }

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    void Show();
    void Finish();

    engine::Label* textMesh_ = nullptr;
    int length_ = 0;
};

/// A world-space label; the 2D camera never turns, so facing it needs no rotation.
class BillboardText : public engine::Component {
public:
    void SetText(const std::string& text);
    engine::Label* textMesh() const { return textMesh_; }

protected:
    void OnCreate() override;

private:
    engine::Label* textMesh_ = nullptr;
};

}  // namespace korvex
