// The set-up menu: a loop of screen, choice and job until the operator quits.
#pragma once

// Runs until Q; gives the exit code 0.
int RunMenu();
