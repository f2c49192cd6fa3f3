resource "zarvok_dns_zone" "_255-in-addr-arpa" {
  name   = "_255-in-addr-arpa"
  zone   = "255.in-addr.arpa."
  public = true
}

#  Serial  Refresh  Retry  Expire  Negative Cache TTL
resource "zarvok_dns_recordset" "_255-in-addr-arpa-SOA" {
  zone_id = zarvok_dns_zone._255-in-addr-arpa.id
  name    = "255.in-addr.arpa."
  type    = "SOA"
  ttl     = "604800"
  data    = ["localhost. root.localhost. 1 604800 86400 2419200 604800"]
}

resource "zarvok_dns_recordset" "_255-in-addr-arpa-NS" {
  zone_id = zarvok_dns_zone._255-in-addr-arpa.id
  name    = "255.in-addr.arpa."
  type    = "NS"
  ttl     = "604800"
  data    = ["localhost."]
}
