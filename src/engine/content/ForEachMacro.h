#pragma once

// ENGINE_FOR_EACH(macro, context, a, b, c) expands to macro(context, a) macro(context, b) macro(context, c).
// Four levels of four rescans give 256 passes, so lists of up to 256 names work; the field lists
// of our biggest components are far below that.
#define ENGINE_PP_PARENS ()
#define ENGINE_PP_EXPAND(...) \
    ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(__VA_ARGS__))))
#define ENGINE_PP_EXPAND3(...) \
    ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(__VA_ARGS__))))
#define ENGINE_PP_EXPAND2(...) \
    ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(__VA_ARGS__))))
#define ENGINE_PP_EXPAND1(...) __VA_ARGS__

#define ENGINE_FOR_EACH(macro, context, ...) \
    __VA_OPT__(ENGINE_PP_EXPAND(ENGINE_PP_FOR_EACH_STEP(macro, context, __VA_ARGS__)))
#define ENGINE_PP_FOR_EACH_STEP(macro, context, first, ...) \
    macro(context, first) __VA_OPT__(ENGINE_PP_FOR_EACH_AGAIN ENGINE_PP_PARENS(macro, context, __VA_ARGS__))
#define ENGINE_PP_FOR_EACH_AGAIN() ENGINE_PP_FOR_EACH_STEP
