#include "scene/scene_writer.h"
