// The whole widget layer in one include.
#pragma once
#include "util/registry.h"
#include "util/strings.h"
#include "util/synchronize.h"
#include "vcl/win32/classes.h"
#include "vcl/win32/comctrls.h"
#include "vcl/win32/controls.h"
#include "vcl/win32/extctrls.h"
#include "vcl/win32/forms.h"
#include "vcl/win32/graphics.h"
#include "vcl/win32/menus.h"
#include "vcl/win32/stdctrls.h"
