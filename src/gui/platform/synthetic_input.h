// Synthetic mouse and keyboard input through the X server.
#pragma once
