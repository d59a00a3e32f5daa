// The warning toast for images the server left out of a plan or a generation.
import { toast } from 'sonner';
import { ignoredImages, imageItem } from './failures';
import type { AgentT } from './texts';

export function leftOutImagesText(body: unknown, t: AgentT): string | null {
  const ignored = ignoredImages(body);
  if (!ignored) return null;
  return ignored.warning ?? t('agent.imageIgnored', { item: imageItem(ignored.urls, t) });
}

export function warnLeftOutImages(body: unknown, t: AgentT): void {
  const text = leftOutImagesText(body, t);
  if (text) toast.warning(text);
}
