// The set-up menu: a loop of screen, choice and job until the operator quits.
#pragma once

// Runs until the operator chooses Q.
void RunMenu();
