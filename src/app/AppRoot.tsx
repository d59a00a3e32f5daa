// React's renderer, the router and the provider stack: loaded next to the boot
// preload (see startApp.ts) and mounted once the boot steps are done.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from '../App';
import { recordMediaImages } from '../lib/mediaImages';

export default function mountApp(container: HTMLElement): void {
  recordMediaImages(container.ownerDocument);
  createRoot(container).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
