// Texts of the two full-page failure messages. The start-up shows them without React
// when the application module itself cannot load, so they live outside the boundaries.
export const APP_ERROR_TITLE = 'Something went wrong.';
export const APP_ERROR_TEXT =
  "We've been notified. Please reload the app — if it keeps happening, let us know on Discord and include the time it crashed.";
export const CHUNK_ERROR_TEXT = "Couldn't finish loading this page — a new version was just released.";
export const RELOAD_LABEL = 'Reload';
