// The served policy allows inline <style> only with the page's nonce, which the entry
// page's own style element carries. Libraries of our bundle (the toaster) add their
// styles at load time, so style elements created by script take the same nonce.
// This module is imported first, before any library evaluates.
export function adoptStyleNonce(doc: Document = document): void {
  const nonce = (doc.querySelector('style[nonce]') as HTMLStyleElement | null)?.nonce;
  if (!nonce || nonce.startsWith('__')) return;
  const create = doc.createElement;
  doc.createElement = function (this: Document, tag: string, options?: ElementCreationOptions) {
    const el = create.call(this, tag, options);
    if (el instanceof HTMLStyleElement && !el.nonce) el.nonce = nonce;
    return el;
  } as typeof doc.createElement;
}

if (typeof document !== 'undefined') adoptStyleNonce();
