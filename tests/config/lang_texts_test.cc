#include "config/lang_texts.h"
