// Canvas texts that depend on a rule's answer: error wording and locked-tile reasons.
import type { StudioText } from '../layout/texts';
import type { CanvasErrorKey, lockedReason } from './canvasRules';

export function canvasErrorText(tx: StudioText, key: CanvasErrorKey): string {
  switch (key) {
    case 'notEditable':
      return tx('canvas.error.notEditable', "Canvas can't change that file. Try another image.");
    case 'notFound':
      return tx('canvas.error.notFound', "We couldn't find that image any more. Refresh and try again.");
    case 'invalid':
      return tx('canvas.error.invalid', "That change couldn't be applied. Try describing it differently.");
    case 'unreachable':
      return tx('canvas.error.unreachable', "We couldn't reach the image editor just now. Try again in a moment.");
    case 'timeout':
      return tx('canvas.error.timeout', 'That change took too long and was stopped. Your artwork is unchanged — try again.');
    case 'tooSmall':
      return tx('canvas.error.tooSmall', 'That image is too small for the image editor to work on. Try a larger one.');
    case 'declined':
      return tx('canvas.error.declined', 'The image editor declined that change. Try describing it differently.');
    default:
      return tx('canvas.error.generic', "The change didn't come through, so your artwork is unchanged. Try again.");
  }
}

export function lockedText(tx: StudioText, reason: NonNullable<ReturnType<typeof lockedReason>>): string {
  switch (reason) {
    case 'model':
      return tx('canvas.locked.model', '3D models are coming to Canvas later');
    case 'audio':
      return tx('canvas.locked.audio', 'Audio is coming to Canvas later');
    case 'pixel':
      return tx('canvas.locked.pixel', 'Pixel art is edited in the pixel tools, not Canvas');
    case 'storefront':
      return tx('canvas.locked.storefront', 'Your cover art lives in storefront settings');
    case 'unsafe':
      return tx('canvas.locked.unsafe', "Canvas can't safely edit this file");
    default:
      return tx('canvas.locked.notImage', 'Not an image');
  }
}
