// function_catalog.cpp: the list of the frame functions' declarations (see
// function_catalog.h).
#include "core/function_catalog.h"

namespace zolka {

const FunctionSpec* const kFunctionCatalog[kCatalogSize] = {
    &kConnSpec, &kDiscSpec,   &kCmitSpec, &kBackSpec, &kOpenSpec, &kCloseSpec, &kPutSpec,
    &kGetSpec,  &kBrowseSpec, &kInqSpec,  &kSetSpec,  &kHxtSpec,  &kEventSpec, &kTmSpec,
};

}  // namespace zolka
