// The folder chooser.
#pragma once
