// A mistake in how the tool was called: exit status 2 instead of 1, as for
// any request below that cannot be done as asked.
#pragma once

#include "platform/request.h"

class EUsage : public EBadRequest {
public:
    using EBadRequest::EBadRequest;
};
