// The world step of every pass: actions, player motion, camera, goals, scrolling, spin.
#pragma once

void updateWorld();
float headingFromMotion();  // radians
