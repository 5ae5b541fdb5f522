#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectNode.h"
#include "hud/text/TextMarkupParser.h"

namespace korvex {

/// Lays a marked-up text out as separate animated letters (titles that wave or wobble).
/// Letters are made from `letterTemplate` (a Label, a SingleLetter and a RectNode) as children
/// of `area`, placed from its top-left corner and wrapped at its width.
class SampleText : public engine::Component {
public:
    std::string text;
    engine::ObjectTemplateRef letterTemplate;
    /// The box the letters fill; this object's box when unset.
    engine::Ref<engine::RectNode> area;
    float characterSpacing = 1;
    /// Canvas units between lines.
    float lineSpacing = 1;
    ENGINE_FIELDS(SampleText, text, letterTemplate, area, characterSpacing, lineSpacing)

    TaggedText taggedText;

protected:
    void OnStart() override;
};

}  // namespace korvex
