// A reference picture for a new game or a plan (its style, or the whole look): uploaded
// on its own, the answer is the address the generate request then names.
import { api } from '../api';

export async function uploadReferenceImage(file: File, type: 'style' | 'omni'): Promise<string> {
  const form = new FormData();
  form.append('image', file);
  form.append('reference_type', type);
  const answer = await api.post<{ image_url?: string }>('/games/upload-reference-image/', form);
  if (typeof answer?.image_url !== 'string') throw new Error('upload answer without image_url');
  return answer.image_url;
}
